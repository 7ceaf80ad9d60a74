/*
 * Checks the mapping between whole slider positions and a range of values. Both directions clamp
 * to the ends, and turning a position into a value and back returns the same position.
 */
#include "core/settings/SliderScale.h"

#include <gtest/gtest.h>
#include <limits>

using namespace purrlot;

TEST(SliderScale, TheEndsGiveTheBoundsExactly)
{
    for (const SliderScale scale : {SliderScale{0.2, 2.2}, SliderScale{0, 0.85}}) {
        EXPECT_EQ(scale.valueAt(0), scale.minimum);
        // Compared exactly, because a maximum computed as minimum plus span can miss the bound in
        // its last bit.
        EXPECT_EQ(scale.valueAt(scale.steps), scale.maximum);
        EXPECT_EQ(scale.valueAt(-5), scale.minimum);
        EXPECT_EQ(scale.valueAt(scale.steps + 5), scale.maximum);
        EXPECT_EQ(scale.positionOf(scale.minimum), 0);
        EXPECT_EQ(scale.positionOf(scale.maximum), scale.steps);
    }
}

TEST(SliderScale, StoredValuesFindTheirPositionWithinTheEnds)
{
    const SliderScale scale{0.2, 2.2};
    struct Case {
        double value;
        int position;
    };
    // The span of 2.0 over 1000 steps makes a step 0.002: 1.0 lies at 0.8 / 0.002 = 400, and
    // 1.2009 at 500.45, which gives 500.
    const Case cases[] = {
        {1.0, 400},
        {1.2, 500},
        {1.2009, 500},
        {0.1, 0},
        {9.0, 1000},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {std::numeric_limits<double>::infinity(), 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scale.positionOf(c.value), c.position) << c.value;
    // Every position shows the value it stores.
    for (int position = 0; position <= scale.steps; ++position)
        ASSERT_EQ(scale.positionOf(scale.valueAt(position)), position);
    // Fine enough to feel continuous.
    EXPECT_LT(scale.valueAt(1) - scale.valueAt(0), 0.01);
}
