#pragma once

#include "core/board/BoardSignature.h"

#include <QColor>
#include <QImage>

namespace purrlot {

// The board's pictures for places where no tile can be shown, drawn into bitmaps at the
// screen's pixel ratio from the geometry core computes.
namespace BoardIcon {

// A square image of side `size` (device-independent pixels).
QImage render(const SlotStates& states, double size, int columns, int rows,
              qreal devicePixelRatio = 1);

} // namespace BoardIcon

namespace MenuBarRow {

// The colour of the count and, faded, of the empty squares: the desktop's secondary text.
QColor secondaryTextColour();

// The tray's row of squares and the count after it, on a transparent background.
QImage render(const SlotStates& states, qint64 overflow, qint64 waiting, int cells, double scale,
              qreal devicePixelRatio = 1, const QColor& secondary = secondaryTextColour());

} // namespace MenuBarRow

namespace TrayIcon {

// The tray's squares and count fitted to a square icon of side `size`, on a transparent
// background, for trays that scale every icon to a square.
QImage render(const SlotStates& states, qint64 overflow, qint64 waiting, double size,
              qreal devicePixelRatio = 1,
              const QColor& secondary = MenuBarRow::secondaryTextColour());

} // namespace TrayIcon

} // namespace purrlot
