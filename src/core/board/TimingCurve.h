#pragma once

namespace purrlot {

// A cubic Bézier timing curve from (0, 0) to (1, 1) through two control points, as
// animation frameworks define ease-in, ease-out and their kin.
class TimingCurve {
public:
    constexpr TimingCurve(double x1, double y1, double x2, double y2)
        : m_x1(x1), m_y1(y1), m_x2(x2), m_y2(y2)
    {
    }

    static constexpr TimingCurve easeOut() { return {0, 0, 0.58, 1}; }
    static constexpr TimingCurve easeInEaseOut() { return {0.42, 0, 0.58, 1}; }

    // The eased progress for a linear progress; values outside 0...1 are held at the ends.
    double value(double progress) const;

private:
    double m_x1, m_y1, m_x2, m_y2;
};

} // namespace purrlot
