#include "core/cats/TailPath.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

} // namespace

TEST(TailPath, PositiveAnglesTurnClockwiseOnTheCanvas)
{
    // y grows downwards: a quarter turn takes a point right of the centre to below it.
    expectNear(TailPath::turned({10, 0}, {0, 0}, 90), {0, 10});
    expectNear(TailPath::turned({12, 5}, {2, 5}, -90), {2, -5});
    expectNear(TailPath::turned({3, 4}, {3, 4}, 33), {3, 4});
}

TEST(TailPath, NoFlickLeavesThePathAsListed)
{
    for (const TailPath* path : {&TailPath::sitting, &TailPath::lying, &TailPath::sleeping})
        EXPECT_EQ(path->flicked(0), *path);
    EXPECT_EQ(TailPath::sitting.start, QPointF(27, 54));
    EXPECT_EQ(TailPath::sitting.tip, QPointF(66, 55));
}

TEST(TailPath, AFlickOf16LiftsTheTipSegmentBy56DegreesAboutTheJoint)
{
    const TailPath& path = TailPath::sitting;
    const TailPath flicked = path.flicked(16);
    EXPECT_EQ(flicked.start, path.start);
    EXPECT_EQ(flicked.control1, path.control1);
    EXPECT_EQ(flicked.control2, path.control2);
    EXPECT_EQ(flicked.joint, path.joint);
    // The tip (66, 55) lies 8 right and 6 above the joint (58, 61); turned 56° anticlockwise on
    // screen it points almost straight up.
    expectNear(flicked.tip, TailPath::turned(path.tip, path.joint, -56));
    EXPECT_NEAR(flicked.tip.x(), 57.4993, 1e-4);
    EXPECT_NEAR(flicked.tip.y(), 51.0125, 1e-4);
    expectNear(flicked.tipControl, TailPath::turned(path.tipControl, path.joint, -56));
    EXPECT_LT(flicked.tip.y(), path.tip.y()); // lifted
}
