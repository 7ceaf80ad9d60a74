#include "core/board/TimingCurve.h"

#include <cmath>

namespace purrlot {

namespace {

double bezier(double u, double p1, double p2)
{
    const double v = 1 - u;
    return 3 * v * v * u * p1 + 3 * v * u * u * p2 + u * u * u;
}

double slope(double u, double p1, double p2)
{
    const double v = 1 - u;
    return 3 * v * v * p1 + 6 * v * u * (p2 - p1) + 3 * u * u * (1 - p2);
}

} // namespace

double TimingCurve::value(double progress) const
{
    if (!(progress > 0))
        return 0;
    if (progress >= 1)
        return 1;
    // The curve's x grows monotonically for control points within 0...1: Newton's method
    // from the progress itself, and halving the interval when a step would leave it.
    double low = 0;
    double high = 1;
    double u = progress;
    for (int i = 0; i < 40; ++i) {
        const double x = bezier(u, m_x1, m_x2) - progress;
        if (std::abs(x) < 1e-12)
            break;
        if (x > 0)
            high = u;
        else
            low = u;
        const double d = slope(u, m_x1, m_x2);
        double next = d > 1e-9 ? u - x / d : (low + high) / 2;
        if (next <= low || next >= high)
            next = (low + high) / 2;
        u = next;
    }
    return bezier(u, m_y1, m_y2);
}

} // namespace purrlot
