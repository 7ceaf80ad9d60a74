#pragma once

namespace purrlot {

// A damped spring pulling a value towards its target, as the tile's hops use it.
struct Spring {
    double mass = 1;
    double stiffness = 240;
    double damping = 10;
    double initialVelocity = 0; // whole distances per second, towards the target

    // Where a value that started at `from` is `t` seconds later.
    double position(double from, double to, double t) const;
    // How long until the swing stays within `fraction` of the distance travelled.
    double settlingTime(double fraction = 0.001) const;
};

} // namespace purrlot
