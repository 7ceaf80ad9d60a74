/*
 * Solves the damped spring in closed form, so a position depends only on the time asked for and
 * frames may be skipped or repeated. Both methods derive the same natural frequency and damping
 * ratio from the fields; mass and stiffness must be positive for these to make sense.
 */
#include "core/board/Spring.h"

#include <algorithm>
#include <cmath>

namespace purrlot {

double Spring::position(double from, double to, double t) const
{
    if (t <= 0)
        return from;
    const double omega = std::sqrt(stiffness / mass);
    // Below 1 the spring overshoots and swings, from 1 up it does not. The default fields give 10
    // / (2 * sqrt(240)), about 0.32.
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    const double x0 = from - to;
    // The initial velocity counts in distances per second, towards the target.
    const double v0 = -initialVelocity * x0;
    double x;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        // Chosen so that the speed at t = 0 comes out as v0.
        const double b = (v0 + zeta * omega * x0) / omegaD;
        x = std::exp(-zeta * omega * t) * (x0 * std::cos(omegaD * t) + b * std::sin(omegaD * t));
    } else if (zeta == 1) {
        x = std::exp(-omega * t) * (x0 + (v0 + omega * x0) * t);
    } else {
        const double root = omega * std::sqrt(zeta * zeta - 1);
        const double r1 = -zeta * omega + root;
        const double r2 = -zeta * omega - root;
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * t) + c2 * std::exp(r2 * t);
    }
    return to + x;
}

double Spring::settlingTime(double fraction) const
{
    const double omega = std::sqrt(stiffness / mass);
    const double zeta = damping / (2 * std::sqrt(stiffness * mass));
    // The slowest decay rate of the motion's envelope.
    const double rate = zeta < 1 ? zeta * omega : omega * (zeta - std::sqrt(zeta * zeta - 1));
    // Written as negations so that NaN also ends here; an undamped spring, whose rate is 0,
    // returns 0 too.
    if (!(rate > 0) || !(fraction > 0))
        return 0;
    // With the defaults the rate is 5, so a fraction of 0.001 takes ln(1000) / 5, about 1.38
    // seconds.
    return std::log(1 / std::min(fraction, 1.0)) / rate;
}

} // namespace purrlot
