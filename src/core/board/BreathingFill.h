#pragma once

#include "core/board/Rgb.h"
#include "core/board/TimingCurve.h"

namespace purrlot {

// A fill whose opacity swings from `low` up to full and back, forever, each half taking
// `period` seconds on an ease-in-ease-out curve. It keeps what it was last shown with, so
// that a new colour alone does not restart the breath.
class BreathingFill {
public:
    static constexpr TimingCurve curve = TimingCurve::easeInEaseOut();

    const Rgb& colour() const { return m_colour; }
    float low() const { return m_low; }
    double period() const { return m_period; }

    // Takes the new values; true when the breath must start again from `low` (a new low or
    // period), false when only the colour changed or nothing did.
    bool show(const Rgb& colour, float low, double period);

    // The opacity `t` seconds after the breath started.
    double opacityAt(double t) const;

private:
    Rgb m_colour{0, 0, 0, 0};
    float m_low = 1.0f;
    double m_period = 1.0;
};

} // namespace purrlot
