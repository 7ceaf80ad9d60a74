#pragma once

#include "core/board/MenuBarRow.h"

#include <QRectF>
#include <QString>
#include <vector>

namespace purrlot {

// The tray's picture where the tray only takes square icons: the first six slots' squares as
// three columns by two rows, and below them the same count as the menu-bar row. Coordinates
// from the top-left corner of a square image of side `size`.
namespace TrayIcon {

inline constexpr int columns = 3;
inline constexpr int rows = 2;
inline constexpr double margin = 0.06; // of the side, round the picture and between squares

struct Layout {
    std::vector<MenuBarRow::Square> squares; // row by row from the top
    QString text;                            // empty: no count, the squares sit centred
    QRectF textRect;                         // one square high, the full width inside the margin
    bool textInDoneAccent = false;           // else the secondary text colour
};

// Slots without a state, or past the list, are empty squares; states past the sixth are not
// drawn (the count says how many sessions did not fit).
Layout layout(const SlotStates& states, qint64 overflow, qint64 waiting, double size);

} // namespace TrayIcon

} // namespace purrlot
