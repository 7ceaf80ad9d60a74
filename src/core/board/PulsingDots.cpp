#include "core/board/PulsingDots.h"

#include <algorithm>
#include <cmath>

namespace purrlot::PulsingDots {

Geometry geometry(const QSizeF& frame)
{
    Geometry dots;
    dots.diameter = std::max(0.0, std::min(frame.width() / 3.4, frame.height()));
    for (int i = 0; i < 3; ++i)
        dots.centres[i] = QPointF(dots.diameter / 2 + 1.5 * dots.diameter * i, frame.height() / 2);
    return dots;
}

Look lookAt(int index, double t)
{
    const double local = t - stagger * index;
    if (!(local > 0))
        return {};
    // The wave repeats every second: the fraction of `local`'s seconds is exactly what fmod
    // gives, without its call.
    static_assert(2 * halfCycle == 1);
    const double phase = (local - std::floor(local)) / halfCycle;
    const double progress = curve.value(phase <= 1 ? phase : 2 - phase);
    return {restingOpacity + (1 - restingOpacity) * progress,
            restingScale + (1 - restingScale) * progress};
}

} // namespace purrlot::PulsingDots
