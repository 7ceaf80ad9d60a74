/*
 * Maps slider positions to setting values and back, in proportion between the two bounds.
 */
#include "core/settings/SliderScale.h"

#include <algorithm>
#include <cmath>

namespace purrlot {

double SliderScale::valueAt(int position) const
{
    if (position <= 0)
        return minimum;
    if (position >= steps)
        return maximum;
    return minimum + (maximum - minimum) * position / steps;
}

int SliderScale::positionOf(double value) const
{
    if (std::isnan(value) || value <= minimum)
        return 0;
    if (value >= maximum)
        return steps;
    // Rounds to the nearest step: from 0.2 to 2.2 in 1000 steps, 1.2 gives 500.
    return std::clamp(int(std::lround((value - minimum) / (maximum - minimum) * steps)), 0, steps);
}

} // namespace purrlot
