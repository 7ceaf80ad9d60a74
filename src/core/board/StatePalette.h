#pragma once

#include "core/board/Rgb.h"
#include "core/session/TriageState.h"

#include <QString>

namespace purrlot {

// How a triage state looks wherever it shows: tiles, the tray's squares, the dock icon's
// cells, the menu dots and the cats all take their colours from here.
struct StatePalette {
    enum class Pulse { none, breathe, urgent };

    Rgb accent;              // the state's signal colour; alone it colours squares, cells and dots
    Rgb stripe;              // the tile's top stripe
    Rgb background;          // the tile's fill
    Rgb text;                // the tile's main text
    Rgb muted;               // the tile's secondary text
    double stripeHeight = 0; // points at tile scale 1
    Pulse pulse = Pulse::none;

    bool operator==(const StatePalette&) const = default;
};

StatePalette palette(TriageState state);

// The short word for a state in a tile's tooltip.
QString caption(TriageState state);

} // namespace purrlot
