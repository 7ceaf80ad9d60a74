#pragma once

#include "core/session/TriageState.h"

#include <QSizeF>

namespace purrlot {

// What a tile is drawn from, as the board fills it in.
struct TileInputs {
    TriageState state = TriageState::stale;
    double scale = 1;        // the board's tile scale; every size is a multiple of it
    double transparency = 0; // how see-through the backdrop is shown now (0 is opaque)
    bool isRenaming = false;
    bool showsTag = false; // another tile shows the same title
    bool isPinned = false;
    bool isHighlighted = false;
    QSizeF dragOffset{0, 0}; // how far the user drags this tile; zero when it is not dragged

    bool isDragged() const { return !dragOffset.isNull(); }
};

// Which parts of a tile show. Below scale 0.3 a tile is only its state mark (the chip),
// unless it is being renamed, which always needs room for the fields.
struct TileElements {
    bool fullLayout = false; // else the chip
    bool header = false;
    bool tag = false;
    bool title = false;
    bool subtitle = false;
    bool renameFields = false;
    bool age = false;
    bool pinMark = false;
    bool highlightGlow = false;
    bool dragLift = false; // the drag shadow, the 4 % lift and the place above the others

    bool operator==(const TileElements&) const = default;
};

TileElements tileElements(const TileInputs& tile);

} // namespace purrlot
