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
// The count's height at the least, in the icon's pixels: lower, "+13" is a smudge.
inline constexpr double minimumCountHeight = 9;
// The squares' side at the least beside a count: where they would be smaller (a 16-pixel
// icon), the count is left out and the squares keep the whole icon.
inline constexpr double minimumSquareSide = 3;
// The sizes the tray's picture is drawn at, each laid out for itself, so that a tray showing
// 16, 22 or 24 pixels does not shrink a larger picture's count out of sight.
inline constexpr int sizes[] = {16, 22, 24, 32, 48, 64};

struct Layout {
    std::vector<MenuBarRow::Square> squares; // row by row from the top
    QString text;                            // empty: no count, the squares sit centred
    QRectF textRect;                         // one square high, the full width inside the margin
    bool textInDoneAccent = false;           // else the secondary text colour
};

// Slots without a state, or past the list, are empty squares; states past the sixth are not
// drawn (the count says how many sessions did not fit). The count takes at least
// `minimumCountHeight` pixels, the squares above it shrinking to make room (centred across);
// where they would fall below `minimumSquareSide` the count is left out.
Layout layout(const SlotStates& states, qint64 overflow, qint64 waiting, double size);

} // namespace TrayIcon

} // namespace purrlot
