/*
 * Turns a pose and leg frame into a swing factor, and such a factor into leg and tail angles.
 */
#include "core/cats/CatStride.h"

#include <cmath>
#include <numbers>

namespace purrlot {

namespace {

constexpr double swingDegrees = 22;
constexpr double farLeap = 35.2;
constexpr double nearLeap = 29.7;
constexpr double tailLeap = -40;
constexpr double tailPerSwing = 10;

} // namespace

CatStride CatStride::of(double legSwing, bool leaping, double tail)
{
    // A leap has fixed angles; legSwing and tail are ignored.
    if (leaping)
        return {farLeap, -farLeap, nearLeap, -nearLeap, tailLeap};
    const double swing = swingDegrees * legSwing;
    // A legSwing of 1 with a tail of 5 gives 22, −22, −22, 22 and 15.
    return {swing, -swing, -swing, swing, tailPerSwing * legSwing + tail};
}

double CatStride::legSwing(CatPose pose, int legFrame)
{
    if (pose != CatPose::standing)
        return 0;
    return std::sin(2 * std::numbers::pi * legFrame / 4.0);
}

} // namespace purrlot
