/*
 * Checks two looping animations of a live tile, a fill that breathes and three dots that pulse in
 * turn. Both are functions of elapsed time, so the tests ask for the look at chosen moments
 * without running a clock. The fill also keeps its last settings and reports whether a new call
 * has to restart its loop, while the dots keep no state in these tests.
 */
#include "core/board/BreathingFill.h"
#include "core/board/PulsingDots.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(BreathingFill, OnlyANewLowOrPeriodRestartsTheBreath)
{
    BreathingFill fill;
    const Rgb blue = Rgb::hex(0x0A84FF);
    EXPECT_TRUE(fill.show(blue, 0.45f, 1.6)); // from its initial 1.0 and 1.0
    // A new colour is taken over but returns false, so a state change with the same rhythm does
    // not make the running breath jump back to its start.
    EXPECT_FALSE(fill.show(Rgb::hex(0xFF453A), 0.45f, 1.6));
    EXPECT_EQ(fill.colour(), Rgb::hex(0xFF453A));
    EXPECT_FALSE(fill.show(Rgb::hex(0xFF453A), 0.45f, 1.6));
    EXPECT_TRUE(fill.show(blue, 0.5f, 1.6));
    EXPECT_TRUE(fill.show(blue, 0.5f, 2.0));
}

TEST(BreathingFill, SwingsFromLowToFullAndBack)
{
    BreathingFill fill;
    fill.show(Rgb::white(), 0.45f, 1.6);
    EXPECT_NEAR(fill.opacityAt(0), 0.45, 1e-7);
    // The period covers one direction only: up takes 1.6 s and down another 1.6 s, so the full
    // cycle repeats after 3.2 s.
    EXPECT_NEAR(fill.opacityAt(0.8), (0.45 + 1) / 2, 1e-7);
    EXPECT_NEAR(fill.opacityAt(1.6), 1, 1e-9);
    EXPECT_NEAR(fill.opacityAt(2.4), (0.45 + 1) / 2, 1e-7);
    EXPECT_NEAR(fill.opacityAt(3.2), 0.45, 1e-7);
    EXPECT_NEAR(fill.opacityAt(3.2 + 0.5), fill.opacityAt(0.5), 1e-9);
    // Eased: slow near the ends.
    EXPECT_LT(fill.opacityAt(0.16) - 0.45, 0.1 * (1 - 0.45));
}

TEST(PulsingDots, DiameterIsAThirdOfTheWidthWithGapsOrTheHeight)
{
    struct Row {
        QSizeF frame;
        double diameter;
    };
    // The smaller limit wins. At 100 by 10 the height caps the dot at 10, while widths of 17 and
    // 34 give 17 / 3.4 = 5 and 34 / 3.4 = 10. An empty frame gives 0.
    const Row rows[] = {{{100, 10}, 10}, {{17, 9}, 5}, {{34, 20}, 10}, {{0, 0}, 0}};
    for (const Row& row : rows) {
        const PulsingDots::Geometry dots = PulsingDots::geometry(row.frame);
        EXPECT_DOUBLE_EQ(dots.diameter, row.diameter);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(dots.centres[i].x(), row.diameter / 2 + 1.5 * row.diameter * i);
            EXPECT_DOUBLE_EQ(dots.centres[i].y(), row.frame.height() / 2);
        }
    }
}

TEST(PulsingDots, AWaveFromLeftToRight)
{
    using namespace PulsingDots;
    // Before its turn each dot rests.
    EXPECT_EQ(lookAt(0, 0).opacity, restingOpacity);
    // Each dot starts 0.16 s after the one before it, so dot 2 begins at 0.32 and is still at rest
    // at 0.3.
    EXPECT_EQ(lookAt(2, 0.3).scale, restingScale);
    EXPECT_EQ(lookAt(1, 0.16).opacity, restingOpacity);
    // Full at the top of its own cycle, resting again at its end.
    for (int i = 0; i < 3; ++i) {
        // A cycle lasts 1 s with its peak in the middle, so dot 2 is full at 0.32 + 0.5 = 0.82.
        EXPECT_NEAR(lookAt(i, 0.16 * i + 0.5).opacity, 1, 1e-9);
        EXPECT_NEAR(lookAt(i, 0.16 * i + 0.5).scale, 1, 1e-9);
        EXPECT_NEAR(lookAt(i, 0.16 * i + 1.0).opacity, restingOpacity, 1e-9);
    }
    // The leading dot is ahead of the ones after it.
    EXPECT_GT(lookAt(0, 0.3).opacity, lookAt(1, 0.3).opacity);
    EXPECT_GT(lookAt(1, 0.3).opacity, lookAt(2, 0.3).opacity);
}

TEST(PulsingDots, StillUnderReduceMotionOrStillBoards)
{
    EXPECT_TRUE(PulsingDots::pulses(false, BoardMotion::live));
    EXPECT_FALSE(PulsingDots::pulses(true, BoardMotion::live));
    EXPECT_FALSE(PulsingDots::pulses(false, BoardMotion::still));
}
