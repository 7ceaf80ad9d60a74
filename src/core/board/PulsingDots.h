#pragma once

#include "core/board/BoardMotion.h"
#include "core/board/TimingCurve.h"

#include <QPointF>
#include <QSizeF>
#include <array>

namespace purrlot {

// The three dots of a working state mark: they grow and brighten in a wave from left to
// right. When motion is not allowed they stand still at the wave's resting values.
namespace PulsingDots {

inline constexpr double restingOpacity = 0.35;
inline constexpr double restingScale = 0.68;
inline constexpr double halfCycle = 0.5; // seconds to grow, and again to shrink
inline constexpr double stagger = 0.16;  // each dot starts this long after the one before
inline constexpr TimingCurve curve = TimingCurve::easeInEaseOut();

// The dots' diameter and centres in a frame of the given size: as wide as a third of the
// frame allows with half-dot gaps, never taller than the frame, from the leading edge and
// vertically centred. The row is 4 diameters wide and may run past a narrow frame's end.
// Still dots stand in the same places.
struct Geometry {
    double diameter = 0;
    std::array<QPointF, 3> centres;
};
Geometry geometry(const QSizeF& frame);

// The opacity and the scale (about its centre) of dot `index`, `t` seconds after the pulse
// started; before its turn a dot shows the resting values.
struct Look {
    double opacity = restingOpacity;
    double scale = restingScale;
};
Look lookAt(int index, double t);

// Whether the dots pulse or stand still.
constexpr bool pulses(bool reduceMotion, BoardMotion motion)
{
    return !reduceMotion && motion == BoardMotion::live;
}

} // namespace PulsingDots

} // namespace purrlot
