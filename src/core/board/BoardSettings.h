#pragma once

#include "core/base/Settings.h"

#include <QPointF>
#include <optional>

namespace purrlot {

// The board's settings, each with its default and the rule that reads a stored value. The
// presence setting lives with Presence.
namespace BoardSettings {

// The board floats above other windows.
extern const Setting<bool> alwaysOnTop;
// The user's column count (the board shows at least 1).
extern const Setting<qint64> columns;
extern const Setting<bool> singleRow;
// The tile scale, kept within the board's bounds.
extern const Setting<double> scale;
// How many hops a tile makes when its session starts to wait (the menus offer 0, 1, 3, 5).
extern const Setting<qint64> bounceCount;
// How see-through the backdrop is, within 0 (solid) and 0.85.
extern const Setting<double> backdropTransparency;
// The board window's top-left corner on screen, as [x, y]; none until the user moves it.
extern const Setting<std::optional<QPointF>> windowTopLeft;

} // namespace BoardSettings

} // namespace purrlot
