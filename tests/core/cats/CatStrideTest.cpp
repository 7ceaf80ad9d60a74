/*
 * Checks how a pose, a walk frame and a tail angle become leg and tail angles. legSwing yields a
 * swing from -1 to 1, and CatStride::of scales a swing into angles, unless the cat leaps, when
 * fixed angles apply.
 */
#include "core/cats/CatStride.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(CatStride, LegSwingFollowsTheFourFramesOnlyWhenStanding)
{
    EXPECT_DOUBLE_EQ(CatStride::legSwing(CatPose::standing, 0), 0);
    EXPECT_DOUBLE_EQ(CatStride::legSwing(CatPose::standing, 1), 1);
    // The tolerance admits a result that rounding leaves just off zero.
    EXPECT_NEAR(CatStride::legSwing(CatPose::standing, 2), 0, 1e-15);
    EXPECT_DOUBLE_EQ(CatStride::legSwing(CatPose::standing, 3), -1);
    for (const CatPose pose : {CatPose::sitting, CatPose::lying, CatPose::sleeping}) {
        for (int frame = 0; frame < 4; ++frame)
            EXPECT_EQ(CatStride::legSwing(pose, frame), 0);
    }
}

TEST(CatStride, StandingStillLegsHangStraightAndTheTailTakesItsAngle)
{
    EXPECT_EQ(CatStride::of(0, false, 0), (CatStride{0, 0, 0, 0, 0}));
    EXPECT_EQ(CatStride::of(0, false, 12.5), (CatStride{0, 0, 0, 0, 12.5}));
}

TEST(CatStride, DiagonalLegsSwingTogether)
{
    const CatStride stride = CatStride::of(1, false, 3);
    EXPECT_EQ(stride.farHind, 22);
    EXPECT_EQ(stride.nearFront, 22);
    EXPECT_EQ(stride.farFront, -22);
    EXPECT_EQ(stride.nearHind, -22);
    EXPECT_EQ(stride.tail, 13);
    // Half a swing backwards: the legs get 22 * -0.5 = -11 or its opposite, the tail 0 + 10 * -0.5
    // = -5.
    EXPECT_EQ(CatStride::of(-0.5, false, 0), (CatStride{-11, 11, 11, -11, -5}));
}

TEST(CatStride, ALeapIgnoresSwingAndTail)
{
    const CatStride expected{35.2, -35.2, 29.7, -29.7, -40};
    EXPECT_EQ(CatStride::of(0, true, 0), expected);
    EXPECT_EQ(CatStride::of(1, true, 16), expected);
    EXPECT_EQ(CatStride::of(-1, true, -7), expected);
}
