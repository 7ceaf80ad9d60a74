/*
 * Pins down the numbers that tileLayout derives from a tile's inputs, the motion environment and a
 * vertical bounce. Each test starts from tileOf, sets the extra field it is about (renaming,
 * highlight or drag offset) and compares the returned TileLayout with hand-worked values or with
 * colours taken from palette. Scales other than 1 are used where a test must tell scaled measures
 * from fixed ones. The tests share no state, so each can be read and changed alone.
 */
#include "core/board/TileLayout.h"

#include "core/board/StatePalette.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The defaults describe an opaque tile at scale 1. Fields not set here keep what TileInputs gives
// them, so a test spells out only what it varies.
TileInputs tileOf(TriageState state, double scale = 1, double transparency = 0)
{
    TileInputs tile;
    tile.state = state;
    tile.scale = scale;
    tile.transparency = transparency;
    return tile;
}

} // namespace

TEST(TileLayout, SizesAreMultiplesOfTheScale)
{
    // 1.5 and its products here are exact in binary, so font sizes can be compared without a
    // tolerance. Dividing by 1.5 gives the base measures: 156 × 117 comes from 104 × 78.
    const TileLayout layout = tileLayout(tileOf(TriageState::done, 1.5), {});
    EXPECT_EQ(layout.size, QSizeF(156, 117));
    EXPECT_DOUBLE_EQ(layout.cornerRadius, 15);
    EXPECT_DOUBLE_EQ(layout.sidePadding, 13.5);
    EXPECT_DOUBLE_EQ(layout.bottomPadding, 10.5);
    EXPECT_DOUBLE_EQ(layout.stripe.height, 6);     // done: 4 points at scale 1
    EXPECT_DOUBLE_EQ(layout.headerTopPadding, 15); // (4 + 6) × 1.5
    // The 2 is added after scaling; scaling it as well would give 9.
    EXPECT_DOUBLE_EQ(layout.headerStandIn, 8);     // 4 × 1.5 + 2
    EXPECT_DOUBLE_EQ(layout.headerSpacing, 6);
    EXPECT_EQ(layout.stateMarkFrame, QSizeF(13.5, 13.5));
    EXPECT_EQ(layout.chipMarkFrame, QSizeF(39, 39));
    EXPECT_EQ(layout.titleFont, (TileFont{30, TileFont::Weight::bold, true}));
    EXPECT_EQ(layout.subtitleFont, (TileFont{15, TileFont::Weight::regular, false}));
    EXPECT_EQ(layout.ageFont, (TileFont{16.5, TileFont::Weight::semibold, true}));
    EXPECT_EQ(layout.smallFont, (TileFont{12, TileFont::Weight::semibold, false}));
    EXPECT_EQ(layout.renameTitleFont, (TileFont{22.5, TileFont::Weight::bold, true}));
    EXPECT_EQ(layout.renameSubtitleFont, (TileFont{15, TileFont::Weight::regular, false}));
    EXPECT_DOUBLE_EQ(layout.pinMark.trailingPadding, 9);
    EXPECT_DOUBLE_EQ(layout.pinMark.bottomPadding, 7.5);
    EXPECT_EQ(layout.pinMark.font.size, 12);
    // An angle does not scale: it stays 45 while the font beside it grows from 8 to 12.
    EXPECT_EQ(layout.pinMark.rotation, 45);
}

TEST(TileLayout, AWorkingMarkIsWiderThanTheOthers)
{
    for (TriageState state : allTriageStates) {
        // At scale 2 the working frame of 16 × 9 becomes 32 × 18, and the 9 × 9 of the other
        // states becomes 18 × 18.
        const QSizeF frame = tileLayout(tileOf(state, 2), {}).stateMarkFrame;
        EXPECT_EQ(frame, state == TriageState::working ? QSizeF(32, 18) : QSizeF(18, 18))
            << toString(state).toStdString();
    }
}

TEST(TileLayout, ColoursComeFromTheStatesPalette)
{
    // Blocked is a state whose stripe does not breathe, so its colour compares directly with the
    // palette's. A working stripe comes back with alpha 0.45 in the default environment.
    const StatePalette p = palette(TriageState::blocked);
    const TileLayout layout = tileLayout(tileOf(TriageState::blocked), {});
    EXPECT_EQ(layout.background, p.background);
    EXPECT_EQ(layout.titleColour, p.text);
    EXPECT_EQ(layout.subtitleColour, p.muted);
    EXPECT_EQ(layout.smallColour, p.muted.opacity(0.8));
    EXPECT_EQ(layout.ageColour, p.accent);
    EXPECT_EQ(layout.stripe.colour, p.stripe);
    EXPECT_EQ(layout.border.colour, p.accent.opacity(0.18));
    EXPECT_EQ(layout.border.width, 1);
    // The pin's colour is written out in 255ths instead of being read from p.
    EXPECT_EQ(layout.pinMark.colour, (Rgb{1, 176 / 255.0, 32 / 255.0, 1}));
}

TEST(TileLayout, TransparencyThinsTheBackgroundTwiceAsFastAsTheContent)
{
    const TileLayout solid = tileLayout(tileOf(TriageState::done, 1, 0), {});
    EXPECT_EQ(solid.contentOpacity, 1);
    EXPECT_EQ(solid.background.alpha, 1);

    // The background keeps 1 − 0.85 = 0.15 and the content 1 − 0.85 / 2 = 0.575. The tolerance is
    // needed because 1 − 0.85 does not round to the same double as 0.15.
    const TileLayout clear = tileLayout(tileOf(TriageState::done, 1, 0.85), {});
    EXPECT_NEAR(clear.background.alpha, 0.15, 1e-12);
    EXPECT_NEAR(clear.contentOpacity, 0.575, 1e-12);
}

// The working stripe breathes only when nothing asks for stillness; held still it rests at
// its low point, except under Reduce Motion, where it stands at full strength. Low Power
// Mode stills the stripe but not the dots.
TEST(TileLayout, WhenTheStripeBreathes)
{
    struct Row {
        TriageState state;
        TileEnvironment environment;
        bool breathes;
        // The alpha expected in the layout's stripe colour. A breathing stripe reports its low
        // point here too, so breathes and this value are checked separately.
        double stillOpacity;
        bool dotsPulse;
    };
    const TileEnvironment live{};
    // The environment's braces hold reduceMotion, motion and lowPower, in that order. The row with
    // all three set shows which rule wins: Reduce Motion gives full strength, although stillness
    // or Low Power Mode alone would leave 0.45.
    const Row rows[] = {
        {TriageState::working, live, true, 0.45, true},
        {TriageState::working, {true, BoardMotion::live, false}, false, 1, false},
        {TriageState::working, {false, BoardMotion::live, true}, false, 0.45, true},
        {TriageState::working, {false, BoardMotion::still, false}, false, 0.45, false},
        {TriageState::working, {true, BoardMotion::still, true}, false, 1, false},
        {TriageState::blocked, live, false, 1, true},
        {TriageState::done, live, false, 1, true},
        {TriageState::recent, live, false, 1, true},
        {TriageState::stale, live, false, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << toString(row.state).toStdString() << " reduce "
                                        << row.environment.reduceMotion << " still "
                                        << (row.environment.motion == BoardMotion::still)
                                        << " low power " << row.environment.lowPower);
        const TileLayout layout = tileLayout(tileOf(row.state), row.environment);
        EXPECT_EQ(layout.stripe.breathes, row.breathes);
        EXPECT_EQ(layout.dotsPulse, row.dotsPulse);
        EXPECT_DOUBLE_EQ(layout.stripe.colour.alpha, row.stillOpacity);
        // The low point and the period are filled in even when the stripe does not breathe.
        EXPECT_EQ(layout.stripe.low, 0.45);
        EXPECT_EQ(layout.stripe.period, 1.6);
    }
}

TEST(TileLayout, RenamingDrawsAStrongBorder)
{
    TileInputs tile = tileOf(TriageState::working);
    tile.isRenaming = true;
    const TileLayout layout = tileLayout(tile, {});
    // The accent is used without the 0.18 opacity of a resting tile's border, and the width
    // doubles from 1 to 2.
    EXPECT_EQ(layout.border.colour, palette(TriageState::working).accent);
    EXPECT_EQ(layout.border.width, 2);
}

TEST(TileLayout, GlowIsThreeUnscaledStrokes)
{
    // Scale 2 makes the test able to fail: scaled strokes would be 4, 8 and 12 wide instead of 2,
    // 4 and 6.
    TileInputs tile = tileOf(TriageState::stale, 2);
    tile.isHighlighted = true;
    const TileLayout layout = tileLayout(tile, {});
    ASSERT_EQ(layout.glow.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout.glow[i].width, 2.0 * (i + 1));
        EXPECT_EQ(layout.glow[i].colour, TileLayout::highlight.opacity(0.15));
    }
    EXPECT_EQ(TileLayout::highlight, (Rgb{191 / 255.0, 90 / 255.0, 242 / 255.0, 1}));
}

TEST(TileLayout, ADraggedTileLiftsAndCarriesItsBounce)
{
    TileInputs tile = tileOf(TriageState::done);
    // The third argument is the bounce. Negative values move the tile up, since y grows downwards
    // in Qt.
    TileLayout resting = tileLayout(tile, {}, -7.5);
    EXPECT_EQ(resting.liftScale, 1);
    EXPECT_EQ(resting.zIndex, 0);
    EXPECT_EQ(resting.offset, QPointF(0, -7.5));

    // The drag offset alone turns on the lift, the raised z-index and the shadow. The bounce is
    // added to its height: −12 − 7.5 = −19.5, while x stays 30.
    tile.dragOffset = QSizeF(30, -12);
    const TileLayout dragged = tileLayout(tile, {}, -7.5);
    EXPECT_EQ(dragged.liftScale, 1.04);
    EXPECT_EQ(dragged.zIndex, 1);
    EXPECT_EQ(dragged.offset, QPointF(30, -19.5));
    EXPECT_EQ(dragged.dragShadow.colour, Rgb::black().opacity(0.55));
    EXPECT_EQ(dragged.dragShadow.radius, 10);
    EXPECT_EQ(dragged.dragShadow.offset, QPointF(0, 4));
    EXPECT_TRUE(dragged.shown.dragLift);
}
