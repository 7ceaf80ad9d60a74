/*
 * Checks that a letter's size, offset and opacity all follow from its progress through an
 * eight-step cycle, with two letters half a cycle apart.
 */
#include "core/cats/ZzzLetter.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(ZzzLetter, AtPhaseZeroOneLetterIsBornAndTheOtherHalfwayUp)
{
    EXPECT_EQ(ZzzLetter::of(0, 0), (ZzzLetter{0, 7, 0, 0, 0}));
    EXPECT_EQ(ZzzLetter::of(0, 1), (ZzzLetter{0.5, 9, 0.625, 4, 8}));
}

TEST(ZzzLetter, FadesInQuicklyAndOutSlowly)
{
    struct Row {
        int phase;
        double t;
        double opacity;
    };
    // From t = 0.25 on, opacity fits 1.25 × (1 − t): 0.9375 there and 0.15625 at 0.875.
    for (const Row& row : {Row{1, 0.125, 0.625}, Row{2, 0.25, 0.9375}, Row{7, 0.875, 0.15625}}) {
        const ZzzLetter letter = ZzzLetter::of(row.phase, 0);
        EXPECT_DOUBLE_EQ(letter.t, row.t) << row.phase;
        EXPECT_DOUBLE_EQ(letter.opacity, row.opacity) << row.phase;
        EXPECT_DOUBLE_EQ(letter.pointSize, 7 + 4 * row.t);
        EXPECT_DOUBLE_EQ(letter.right, 8 * row.t);
        EXPECT_DOUBLE_EQ(letter.up, 16 * row.t);
    }
}

TEST(ZzzLetter, TheCycleRepeatsEveryEightSteps)
{
    for (int phase = -8; phase < 24; ++phase) {
        // C++ remainders keep the dividend's sign, so 8 is added: −3 gives −3, then 5.
        EXPECT_EQ(ZzzLetter::of(phase, 0), ZzzLetter::of(((phase % 8) + 8) % 8, 0));
        EXPECT_EQ(ZzzLetter::of(phase, 1), ZzzLetter::of(phase + 4, 0));
    }
}
