/*
 * Remembers how a fill was last shown and computes its opacity from the elapsed time, which the
 * caller must count from zero again whenever `show` returns true.
 */
#include "core/board/BreathingFill.h"

#include <cmath>

namespace purrlot {

bool BreathingFill::show(const Rgb& colour, float low, double period)
{
    // Compared before the members are overwritten, or no change would be seen.
    const bool restart = low != m_low || period != m_period;
    m_colour = colour;
    m_low = low;
    m_period = period;
    return restart;
}

double BreathingFill::opacityAt(double t) const
{
    if (!(m_period > 0) || !(t > 0))
        return m_low;
    // Up over one period, back down over the next.
    const double phase = std::fmod(t, 2 * m_period) / m_period;
    // With a period of 2, t = 3 gives phase 1.5 and progress 0.5 on the way down.
    const double progress = phase <= 1 ? phase : 2 - phase;
    return m_low + (1 - m_low) * curve.value(progress);
}

} // namespace purrlot
