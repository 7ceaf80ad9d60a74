#pragma once

#include "core/cats/CatPose.h"

namespace purrlot {

// The angles of a standing cat's legs and raised tail, in degrees, clockwise on the y-down
// canvas. Each leg turns about the middle of its top edge; the tail about its root.
struct CatStride {
    double farHind = 0;
    double farFront = 0;
    double nearHind = 0;
    double nearFront = 0;
    double tail = 0;

    // Diagonal legs swing together (far hind with near front), which makes the trot; in the
    // air the hind legs reach back, the front legs forward and the tail streams back.
    static CatStride of(double legSwing, bool leaping, double tail);

    // The swing of the walking legs for a leg frame 0 to 3: 0, 1, 0, −1 when standing, else 0.
    static double legSwing(CatPose pose, int legFrame);

    bool operator==(const CatStride&) const = default;
};

} // namespace purrlot
