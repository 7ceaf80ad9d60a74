#pragma once

#include <QtGlobal>

namespace purrlot {

// A colour in sRGB with its opacity, components from 0 to 1. Core has no GUI colour type;
// the widgets turn this into theirs when they paint.
struct Rgb {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;

    // An opaque colour from a six-digit hexadecimal value such as 0x0A84FF.
    static constexpr Rgb hex(quint32 rgb)
    {
        return Rgb{((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0,
                   1};
    }

    static constexpr Rgb white() { return Rgb{1, 1, 1, 1}; }
    static constexpr Rgb black() { return Rgb{0, 0, 0, 1}; }

    // The same colour at another opacity, multiplied into the one it has.
    constexpr Rgb opacity(double factor) const { return Rgb{red, green, blue, alpha * factor}; }

    bool operator==(const Rgb&) const = default;
};

} // namespace purrlot
