/*
 * Checks the pure rules that decide which board menu entry carries a tick, running every offered
 * choice against a stored value so that a second, unwanted tick would show as a failure.
 */
#include "core/board/BoardMenuRules.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(BoardMenuRules, BounceTicksTheStoredCountOnly)
{
    EXPECT_TRUE(BoardMenuRules::bounceTicked(3, 3));
    EXPECT_FALSE(BoardMenuRules::bounceTicked(1, 3));
    // A stored count of 2 matches none of the choices, so no entry is ticked. The rule compares
    // for equality and does not pick the nearest.
    for (const BoardMenuRules::Choice& choice : BoardMenuRules::bounceChoices)
        EXPECT_FALSE(BoardMenuRules::bounceTicked(choice.tag, 2)) << choice.title;
}

TEST(BoardMenuRules, ASizeIsTickedWithinTwoPercentagePoints)
{
    struct Case {
        double scale;
        int ticked; // 0: none
    };
    // The edges lie around each choice: 0.98 is 2 points below 100 and ticks, 0.97 is 3 below and
    // does not. 1.025 still ticks, so the distance is not taken on the exact fraction.
    const Case cases[] = {{1.0, 100}, {0.98, 100}, {0.97, 0}, {1.02, 100}, {1.025, 100},
                          {1.03, 0},  {1.5, 150},  {0.3, 30}, {0.315, 30}, {0.33, 0},
                          {0.6, 60},  {0.2, 0},    {2.2, 0}};
    for (const Case& c : cases) {
        for (const BoardMenuRules::Choice& choice : BoardMenuRules::sizeChoices)
            EXPECT_EQ(BoardMenuRules::sizeTicked(choice.tag, c.scale), choice.tag == c.ticked)
                << c.scale << " " << choice.title;
    }
    EXPECT_DOUBLE_EQ(BoardMenuRules::scaleOf(30), 0.3);
    EXPECT_DOUBLE_EQ(BoardMenuRules::scaleOf(150), 1.5);
}

} // namespace
} // namespace purrlot
