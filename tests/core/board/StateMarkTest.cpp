/*
 * Checks the small mark that stands for each triage state, whose colour is compared with the
 * state's palette so that the two cannot drift apart.
 */
#include "core/board/StateMark.h"

#include "core/board/StatePalette.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(StateMark, EachStateHasItsMark)
{
    using Kind = StateMark::Kind;
    const std::pair<TriageState, Kind> rows[] = {
        {TriageState::blocked, Kind::exclamation}, {TriageState::done, Kind::checkmark},
        {TriageState::working, Kind::typingDots},  {TriageState::recent, Kind::ringAndDot},
        {TriageState::stale, Kind::ring},
    };
    for (const auto& [state, kind] : rows) {
        const StateMark mark = stateMark(state);
        EXPECT_EQ(mark.kind, kind) << toString(state).toStdString();
        EXPECT_EQ(mark.colour, palette(state).accent);
        // Ring width and dot inset are the same for every state, even those whose mark has no
        // ring.
        EXPECT_EQ(mark.ringWidth, 1.4);
        EXPECT_EQ(mark.dotInset, 2.8);
    }
    const StateMark blocked = stateMark(TriageState::blocked);
    EXPECT_EQ(blocked.glyph, QStringLiteral("!"));
    // The glyph takes the dark background colour of its state, while the mark itself has the
    // accent colour.
    EXPECT_EQ(blocked.glyphColour, palette(TriageState::blocked).background);
    EXPECT_EQ(blocked.font, (TileFont{7, TileFont::Weight::black, false}));
    EXPECT_EQ(stateMark(TriageState::done).font, (TileFont{8, TileFont::Weight::bold, false}));
}
