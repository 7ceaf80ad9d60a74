#pragma once

#include "core/board/Rgb.h"
#include "core/board/TileFont.h"

namespace purrlot {

// How the board explains itself when it has no sessions: a short title over a line of advice
// (EmptyBoard gives the words), centred over the one empty slot, letting clicks through to the
// board's menu behind it.
struct EmptyBoardLook {
    static constexpr TileFont titleFont{12, TileFont::Weight::semibold, false};
    static constexpr int titleLines = 1;
    static constexpr TileFont detailFont{10, TileFont::Weight::regular, false};
    static constexpr int detailLines = 3;
    static constexpr double spacing = 3;        // between the two lines
    static constexpr double inset = 8;          // on every side
    static constexpr double minimumScale = 0.4; // the text shrinks this far to fit
    static constexpr Rgb colour = Rgb::white().opacity(0.55);
};

} // namespace purrlot
