#include "core/board/TileAway.h"

#include "core/board/TimingCurve.h"

#include <algorithm>

namespace purrlot {

double TileAway::linear(double now) const
{
    // Within a hair of the end is the end: times are sums of seconds that rarely add up exactly.
    constexpr double hair = 1e-9;
    const double moved = std::max(now - m_start, 0.0) / duration;
    const double at = m_away ? m_from + moved : m_from - moved;
    return at >= 1 - hair ? 1 : at <= hair ? 0 : at;
}

void TileAway::set(bool away, double now)
{
    if (away == m_away)
        return;
    m_from = linear(now);
    m_start = now;
    m_away = away;
}

double TileAway::progress(double now) const
{
    return TimingCurve::easeInEaseOut().value(linear(now));
}

bool TileAway::isMoving(double now) const
{
    const double at = linear(now);
    return m_away ? at < 1 : at > 0;
}

} // namespace purrlot
