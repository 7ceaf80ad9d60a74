/*
 * Works out one letter's size, opacity and offset from phase and index alone, with no state kept.
 */
#include "core/cats/ZzzLetter.h"

namespace purrlot {

namespace {

constexpr int steps = 8;
constexpr double fadeIn = 0.2;

} // namespace

ZzzLetter ZzzLetter::of(int phase, int index)
{
    // The second remainder keeps negative phases in range: phase -3 gives step 5 for index 0.
    const int step = ((phase + steps / 2 * index) % steps + steps) % steps;
    ZzzLetter letter;
    letter.t = double(step) / steps;
    letter.pointSize = 7 + 4 * letter.t;
    letter.opacity = letter.t < fadeIn ? letter.t / fadeIn : 1 - (letter.t - fadeIn) / (1 - fadeIn);
    letter.right = 8 * letter.t;
    letter.up = 16 * letter.t;
    return letter;
}

} // namespace purrlot
