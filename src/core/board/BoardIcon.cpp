/*
 * Works out the shapes of a small square icon and leaves the painting to the caller: one function
 * gives the outline of the plate, the other the coloured cells that lie on it. Both derive every
 * length from `size`, so the picture keeps its proportions at any resolution. They share no state
 * and can be called in either order.
 */
#include "core/board/BoardIcon.h"

#include "core/board/StatePalette.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace purrlot::BoardIcon {

namespace {

// A fractional power of a negative number is NaN, so the power is taken of the magnitude and the
// sign put back: -0.5 gives about -0.758.
double signedPower(double value)
{
    return std::copysign(std::pow(std::abs(value), 0.4), value);
}

} // namespace

std::vector<QPointF> plate(double size)
{
    constexpr int steps = 2048;
    const double centre = size / 2;
    const double radius = size / 2 - 0.085 * size;
    std::vector<QPointF> points;
    points.reserve(steps + 1);
    points.emplace_back(centre + radius, centre);
    for (int i = 1; i <= steps; ++i) {
        const double angle = double(i) / steps * 2 * std::numbers::pi;
        // The image's y axis points down; the plate is symmetric, so only the winding turns.
        points.emplace_back(centre + radius * signedPower(std::cos(angle)),
                            centre - radius * signedPower(std::sin(angle)));
    }
    return points;
}

std::vector<Cell> cells(const SlotStates& states, double size, int columns, int rows)
{
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    const double gap = 0.05 * size;
    const double gridWidth = 0.56 * size;
    const double width = (gridWidth - gap * (columns - 1)) / columns;
    // Square grids get square cells, others get flatter ones. At size 100 with 3 columns and 2
    // rows the width is (56 - 10) / 3 = 15.3 and the height 11.3.
    const double height = columns == rows ? width : 0.74 * width;
    const double gridHeight = gap * (rows - 1) + height * rows;
    const double left = (size - gridWidth) / 2;
    const double top = (size - gridHeight) / 2;

    std::vector<Cell> result;
    result.reserve(std::size_t(columns) * std::size_t(rows));
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const std::size_t index = std::size_t(row) * std::size_t(columns) + std::size_t(column);
            const bool filled = index < states.size() && states[index].has_value();
            result.push_back(
                {QRectF(left + (gap + width) * column, top + (gap + height) * row, width, height),
                 0.27 * width, filled ? palette(*states[index]).accent : emptyCellColour});
        }
    }
    return result;
}

} // namespace purrlot::BoardIcon
