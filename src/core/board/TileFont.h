#pragma once

namespace purrlot {

// A system font as the tile rules ask for it; the widget maps it onto a real font.
struct TileFont {
    enum class Weight { regular, semibold, bold, black };

    double size = 0; // points
    Weight weight = Weight::regular;
    bool rounded = false; // the rounded design where the platform has one

    bool operator==(const TileFont&) const = default;
};

} // namespace purrlot
