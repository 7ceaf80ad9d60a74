#include "core/board/TrayIcon.h"

#include "core/board/StatePalette.h"

namespace purrlot::TrayIcon {

Layout layout(const SlotStates& states, qint64 overflow, qint64 waiting, double size)
{
    Layout icon;
    icon.text = MenuBarRow::countText(overflow, waiting);
    icon.textInDoneAccent = waiting >= 1;
    const double gap = size * margin;
    const double side = (size - 2 * gap - (columns - 1) * gap) / columns;
    const double gridHeight = rows * side + (rows - 1) * gap;
    const double contentHeight = gridHeight + (icon.text.isEmpty() ? 0 : gap + side);
    const double top = (size - contentHeight) / 2;
    icon.squares.reserve(std::size_t(columns * rows));
    for (int i = 0; i < columns * rows; ++i) {
        const std::size_t index = std::size_t(i);
        const bool filled = index < states.size() && states[index].has_value();
        const int column = i % columns;
        const int row = i / columns;
        icon.squares.push_back(
            {QRectF(gap + column * (side + gap), top + row * (side + gap), side, side), side * 0.25,
             filled ? std::optional(palette(*states[index]).accent) : std::nullopt});
    }
    if (!icon.text.isEmpty())
        icon.textRect = QRectF(gap, top + gridHeight + gap, size - 2 * gap, side);
    return icon;
}

} // namespace purrlot::TrayIcon
