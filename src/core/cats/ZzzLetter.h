#pragma once

namespace purrlot {

// One of the two letters that rise from a sleeping cat, at one step of their cycle of eight.
struct ZzzLetter {
    double t = 0;         // how far through its rise, 0 to 7/8
    double pointSize = 7; // grows as it rises
    double opacity = 0;   // fades in quickly, then out slowly
    double right = 0;     // points right of the frame's bottom left corner
    double up = 0;        // points above it

    // Letter `index` (0 or 1) at `phase`; the two letters are half a cycle apart.
    static ZzzLetter of(int phase, int index);

    bool operator==(const ZzzLetter&) const = default;
};

} // namespace purrlot
