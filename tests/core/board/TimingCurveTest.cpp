#include "core/board/TimingCurve.h"

#include "core/board/Spring.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(TimingCurve, EndsMidpointsAndShape)
{
    const TimingCurve inOut = TimingCurve::easeInEaseOut();
    const TimingCurve out = TimingCurve::easeOut();
    for (const TimingCurve& curve : {inOut, out}) {
        EXPECT_EQ(curve.value(0), 0);
        EXPECT_EQ(curve.value(1), 1);
        EXPECT_EQ(curve.value(-0.5), 0);
        EXPECT_EQ(curve.value(7), 1);
        EXPECT_EQ(curve.value(std::nan("")), 0);
        double previous = 0;
        for (int i = 1; i <= 100; ++i) {
            const double v = curve.value(i / 100.0);
            EXPECT_GE(v, previous);
            previous = v;
        }
    }
    // The symmetric curve passes through the middle and mirrors about it.
    EXPECT_NEAR(inOut.value(0.5), 0.5, 1e-9);
    EXPECT_NEAR(inOut.value(0.2) + inOut.value(0.8), 1, 1e-9);
    EXPECT_LT(inOut.value(0.2), 0.2);
    // Ease-out is ahead of linear all the way.
    EXPECT_GT(out.value(0.2), 0.2);
    EXPECT_GT(out.value(0.8), 0.8);
    // A known point of the (0, 0, 0.58, 1) curve: at u = 0.5, x = 0.3425 and y = 0.5.
    EXPECT_NEAR(out.value(0.3425), 0.5, 1e-9);
}

TEST(Spring, HopSpringOvershootsThenSettles)
{
    const Spring spring{1, 240, 10, 0};
    EXPECT_EQ(spring.position(0, -15, 0), 0);
    // Underdamped: it swings past the target before coming back.
    double lowest = 0;
    for (int i = 1; i <= 100; ++i)
        lowest = std::min(lowest, spring.position(0, -15, i / 100.0));
    EXPECT_LT(lowest, -15);
    EXPECT_GT(lowest, -30);
    // After two seconds a hop has come to rest.
    EXPECT_NEAR(spring.position(-15, 0, 2), 0, 1e-3);
    // The envelope decays at damping / 2 per second: a thousandth after ln(1000) / 5 s.
    EXPECT_NEAR(spring.settlingTime(0.001), std::log(1000) / 5, 1e-12);
    EXPECT_LT(std::abs(spring.position(0, 1, spring.settlingTime(0.001)) - 1), 0.001 + 1e-12);
}

TEST(Spring, CriticalAndOverdampedSpringsDoNotOvershoot)
{
    for (const Spring& spring : {Spring{1, 100, 20, 0}, Spring{1, 100, 50, 0}}) {
        double previous = 0;
        for (int i = 1; i <= 300; ++i) {
            const double v = spring.position(0, 10, i / 100.0);
            EXPECT_GE(v, previous - 1e-12);
            EXPECT_LE(v, 10 + 1e-9);
            previous = v;
        }
        EXPECT_NEAR(spring.position(0, 10, 30), 10, 1e-6);
    }
}
