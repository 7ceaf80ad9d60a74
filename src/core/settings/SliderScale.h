#pragma once

namespace purrlot {

// A continuous setting on an integer slider: `steps` positions from `minimum` to `maximum`.
// The two ends give exactly the bounds, so a slider pushed all the way stores 0.2, not
// 0.20000000000000001 or 2.2000000000000002.
struct SliderScale {
    double minimum;
    double maximum;
    int steps = 1000;

    double valueAt(int position) const;
    // The nearest position for a stored value, held within the slider's ends.
    int positionOf(double value) const;
};

} // namespace purrlot
