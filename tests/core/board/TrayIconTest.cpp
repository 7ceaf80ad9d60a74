#include "core/board/TrayIcon.h"

#include "core/board/StatePalette.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QRectF iconArea(0, 0, 64, 64);

TEST(TrayIcon, SixSquaresInThreeColumnsAndTwoRowsInsideTheIcon)
{
    const SlotStates states{TriageState::blocked, std::nullopt,       TriageState::working,
                            TriageState::done,    TriageState::stale, TriageState::recent,
                            TriageState::blocked};
    const TrayIcon::Layout icon = TrayIcon::layout(states, 0, 0, 64);
    ASSERT_EQ(icon.squares.size(), 6u);
    for (const MenuBarRow::Square& square : icon.squares) {
        EXPECT_TRUE(iconArea.contains(square.rect)) << square.rect.x() << "," << square.rect.y();
        EXPECT_DOUBLE_EQ(square.rect.width(), square.rect.height());
    }
    // Row by row: the first three share a top, the fourth starts the second row at the left.
    EXPECT_DOUBLE_EQ(icon.squares[0].rect.top(), icon.squares[2].rect.top());
    EXPECT_LT(icon.squares[0].rect.left(), icon.squares[1].rect.left());
    EXPECT_DOUBLE_EQ(icon.squares[3].rect.left(), icon.squares[0].rect.left());
    EXPECT_GT(icon.squares[3].rect.top(), icon.squares[0].rect.bottom());
    // No two squares overlap.
    for (std::size_t i = 0; i < 6; ++i)
        for (std::size_t j = i + 1; j < 6; ++j)
            EXPECT_FALSE(icon.squares[i].rect.intersects(icon.squares[j].rect)) << i << "," << j;

    EXPECT_EQ(icon.squares[0].colour, palette(TriageState::blocked).accent);
    EXPECT_FALSE(icon.squares[1].colour.has_value());
    EXPECT_EQ(icon.squares[5].colour, palette(TriageState::recent).accent);
    // Without a count the squares sit in the middle.
    EXPECT_TRUE(icon.text.isEmpty());
    EXPECT_NEAR(icon.squares[0].rect.top(), 64 - icon.squares[5].rect.bottom(), 1e-9);
}

TEST(TrayIcon, CountBelowTheSquares)
{
    struct Case {
        qint64 overflow;
        qint64 waiting;
        const char* text;
        bool doneAccent;
    };
    for (const Case& c :
         {Case{2, 2, "+2", true}, Case{2, 0, "+2", false}, Case{9, 1, "+1", true}}) {
        const TrayIcon::Layout icon = TrayIcon::layout({}, c.overflow, c.waiting, 64);
        EXPECT_EQ(icon.text, QString::fromUtf8(c.text));
        EXPECT_EQ(icon.textInDoneAccent, c.doneAccent);
        EXPECT_TRUE(iconArea.contains(icon.textRect));
        EXPECT_GE(icon.textRect.top(), icon.squares[5].rect.bottom());
        for (const MenuBarRow::Square& square : icon.squares)
            EXPECT_FALSE(square.colour.has_value());
    }
}

// The small sizes trays show: the count stands at least 9 pixels high with the squares above
// it, or, where the squares would shrink to nothing (16 pixels), it is left out.
TEST(TrayIcon, TheCountIsLegibleAtTraySizesOrLeftOut)
{
    struct Case {
        double size;
        bool count;
    };
    const SlotStates states(6, TriageState::working);
    for (const Case& c : {Case{16, false}, Case{22, true}, Case{24, true}, Case{32, true}}) {
        SCOPED_TRACE(c.size);
        const TrayIcon::Layout icon = TrayIcon::layout(states, 13, 13, c.size);
        const QRectF area(0, 0, c.size, c.size);
        ASSERT_EQ(icon.squares.size(), 6u);
        for (const MenuBarRow::Square& square : icon.squares) {
            EXPECT_TRUE(area.contains(square.rect));
            EXPECT_GE(square.rect.width(), TrayIcon::minimumSquareSide);
        }
        EXPECT_EQ(icon.text.isEmpty(), !c.count);
        EXPECT_EQ(icon.textInDoneAccent, c.count);
        if (!c.count) {
            // The squares keep the whole icon, centred.
            EXPECT_NEAR(icon.squares[0].rect.top(), c.size - icon.squares[5].rect.bottom(), 1e-9);
            continue;
        }
        EXPECT_EQ(icon.text, QStringLiteral("+13"));
        EXPECT_GE(icon.textRect.height(), TrayIcon::minimumCountHeight);
        EXPECT_TRUE(area.contains(icon.textRect));
        EXPECT_GE(icon.textRect.top(), icon.squares[5].rect.bottom());
        // The narrower grid stays centred across.
        EXPECT_NEAR(icon.squares[0].rect.left(), c.size - icon.squares[2].rect.right(), 1e-9);
    }
}

} // namespace
