/*
 * Holds the resting tail curves and bends their tips by rotating points about the joint.
 */
#include "core/cats/TailPath.h"

#include <cmath>
#include <numbers>

namespace purrlot {

namespace {

// Degrees of tip turn per unit of flick; negative so that the tip rises.
constexpr double flickDegrees = -3.5;

} // namespace

// Points follow the field order, so the fourth is the joint: here the tip (66, 55) lies 6 above
// the joint (58, 61).
const TailPath TailPath::sitting{{27, 54}, {24, 63}, {42, 63}, {58, 61}, {66, 62}, {66, 55}};
const TailPath TailPath::lying{{24, 52}, {17, 62}, {32, 63}, {44, 61}, {52, 62}, {54, 56}};
const TailPath TailPath::sleeping{{16, 53}, {4, 63}, {30, 65}, {52, 62}, {62, 63}, {66, 58}};

TailPath TailPath::flicked(double flick) const
{
    TailPath path = *this;
    const double degrees = flick * flickDegrees;
    // Only the two points after the joint turn, so the cubic part keeps its shape and the curves
    // stay connected. A flick of 2 turns them by −7 degrees.
    path.tipControl = turned(tipControl, joint, degrees);
    path.tip = turned(tip, joint, degrees);
    return path;
}

QPointF TailPath::turned(QPointF point, QPointF centre, double degrees)
{
    // For example, (66, 55) turned 90 degrees about (58, 61) has dx 8 and dy −6 and lands on (64,
    // 69).
    const double a = degrees * std::numbers::pi / 180.0;
    const double dx = point.x() - centre.x();
    const double dy = point.y() - centre.y();
    return {centre.x() + std::cos(a) * dx - std::sin(a) * dy,
            centre.y() + std::sin(a) * dx + std::cos(a) * dy};
}

} // namespace purrlot
