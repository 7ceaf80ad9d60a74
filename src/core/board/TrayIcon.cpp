/*
 * Lays out the tray picture for one icon size: it fits the squares to the width, shrinks them if
 * the count needs height, then centres squares and count together.
 */
#include "core/board/TrayIcon.h"

#include "core/board/StatePalette.h"

#include <algorithm>

namespace purrlot::TrayIcon {

Layout layout(const SlotStates& states, qint64 overflow, qint64 waiting, double size)
{
    Layout icon;
    icon.text = MenuBarRow::countText(overflow, waiting);
    icon.textInDoneAccent = waiting >= 1;
    const double gap = size * margin;
    double side = (size - 2 * gap - (columns - 1) * gap) / columns;
    double textHeight = side;
    if (!icon.text.isEmpty() && side < minimumCountHeight) {
        textHeight = minimumCountHeight;
        // Three gaps: above the squares, above the count and below it. At size 22 the side falls
        // from 5.57 to 3.86 and the count stays; at 16 it would fall to 1.58, so the count goes
        // and the side returns to 4.05.
        side = std::min(side, (size - 3 * gap - textHeight - (rows - 1) * gap) / rows);
        if (side < minimumSquareSide) {
            icon.text.clear();
            side = (size - 2 * gap - (columns - 1) * gap) / columns;
        }
    }
    const double gridWidth = columns * side + (columns - 1) * gap;
    const double gridHeight = rows * side + (rows - 1) * gap;
    const double contentHeight = gridHeight + (icon.text.isEmpty() ? 0 : gap + textHeight);
    const double top = (size - contentHeight) / 2;
    const double left = (size - gridWidth) / 2;
    icon.squares.reserve(std::size_t(columns * rows));
    for (int i = 0; i < columns * rows; ++i) {
        const std::size_t index = std::size_t(i);
        const bool filled = index < states.size() && states[index].has_value();
        const int column = i % columns;
        const int row = i / columns;
        icon.squares.push_back(
            {QRectF(left + column * (side + gap), top + row * (side + gap), side, side),
             side * 0.25, filled ? std::optional(palette(*states[index]).accent) : std::nullopt});
    }
    // A count dropped for lack of room must also lose the accent that the waiting sessions gave
    // it.
    if (!icon.text.isEmpty())
        icon.textRect = QRectF(gap, top + gridHeight + gap, size - 2 * gap, textHeight);
    else
        icon.textInDoneAccent = false;
    return icon;
}

} // namespace purrlot::TrayIcon
