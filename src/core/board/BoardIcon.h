#pragma once

#include "core/board/BoardSignature.h"
#include "core/board/Rgb.h"

#include <QPointF>
#include <QRectF>
#include <vector>

namespace purrlot {

// A miniature board for the taskbar icon: a dark rounded plate with a grid of cells in the
// accent colours of the first slots' states. Coordinates run from the top-left corner of a
// square image of side `size`.
namespace BoardIcon {

inline constexpr Rgb plateColour{0.043, 0.055, 0.071, 1};
inline constexpr Rgb emptyCellColour{0.10, 0.12, 0.14, 1};

// The plate's outline: a superellipse through 2048 steps round the centre, closed by the
// painter, filled with the non-zero rule.
std::vector<QPointF> plate(double size);

struct Cell {
    QRectF rect;
    double radius = 0; // both directions
    Rgb colour;

    bool operator==(const Cell&) const = default;
};

// The grid, row by row from the top; states past columns × rows are not drawn, and slots
// without a state or past the list are empty cells. Counts below 1 count as 1.
std::vector<Cell> cells(const SlotStates& states, double size, int columns, int rows);

} // namespace BoardIcon

} // namespace purrlot
