#include "core/board/BounceTimeline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace purrlot {

BounceTimeline::BounceTimeline(qint64 bounceCount, double scale, bool reduceMotion)
    : m_hops(reduceMotion || bounceCount < 1 ? 0 : bounceCount), m_height(-hopHeight * scale)
{
    // A hand-edited count in the billions hops for ever; it only must not overflow the steps.
    m_hops = std::min(m_hops, std::numeric_limits<qint64>::max() / 4);
}

qint64 BounceTimeline::stepCount() const
{
    return m_cancelledSteps >= 0 ? m_cancelledSteps + 1 : naturalSteps();
}

BounceTimeline::Step BounceTimeline::naturalStep(qint64 index) const
{
    const double hopStart = double(index / 2) * (upTime + restTime);
    if (index == naturalSteps() - 1)
        return {double(m_hops - 1) * (upTime + restTime) + upTime, 0, Curve::easeOut};
    if (index % 2 == 0)
        return {hopStart, m_height, Curve::spring};
    return {hopStart + upTime, 0, Curve::spring};
}

BounceTimeline::Step BounceTimeline::step(qint64 index) const
{
    if (m_cancelledSteps >= 0 && index == m_cancelledSteps)
        return {m_cancelledAt, 0, Curve::easeOut};
    return naturalStep(index);
}

void BounceTimeline::cancel(double at)
{
    if (m_hops == 0 || m_cancelledSteps >= 0)
        return;
    const qint64 natural = naturalSteps();
    // The first rise happens as the sequence starts, before any cancel is seen.
    at = std::max(at, 0.0);
    if (at >= naturalStep(natural - 1).at)
        return;
    // Rises and falls strictly before the cancel still happened.
    const double period = upTime + restTime;
    qint64 kept = 2 * qint64(std::floor(at / period));
    while (kept < natural - 1 && naturalStep(kept).at < at)
        ++kept;
    while (kept > 1 && naturalStep(kept - 1).at >= at)
        --kept;
    m_cancelledSteps = std::max<qint64>(kept, 1);
    m_cancelledAt = at;
}

double BounceTimeline::valueAfter(const Step& step, double from, double elapsed) const
{
    if (step.curve == Curve::spring)
        return spring.position(from, step.offset, elapsed);
    const double progress = settleCurve.value(elapsed / settleDuration);
    return from + (step.offset - from) * progress;
}

double BounceTimeline::offsetAt(double t) const
{
    const qint64 count = stepCount();
    if (count == 0 || t <= 0)
        return 0;
    // A rise starts from rest: the fall before it has had two seconds to settle, and a spring
    // this stiff has come within a thousandth of a point by then. So only the steps since the
    // latest rise matter.
    qint64 first = 0;
    for (qint64 i = std::min<qint64>(2 * qint64(t / (upTime + restTime)), count - 1); i >= 0; --i) {
        const Step s = step(i);
        if (s.at <= t && s.offset != 0) {
            first = i;
            break;
        }
    }
    double value = 0;
    for (qint64 i = first; i < count; ++i) {
        const Step current = step(i);
        if (current.at > t)
            break;
        const bool last = i + 1 >= count || step(i + 1).at > t;
        const double until = last ? t : step(i + 1).at;
        value = valueAfter(current, value, until - current.at);
    }
    return value;
}

double BounceTimeline::endTime() const
{
    const qint64 count = stepCount();
    if (count == 0)
        return 0;
    return step(count - 1).at + settleDuration;
}

} // namespace purrlot
