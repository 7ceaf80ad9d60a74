#pragma once

#include <QPointF>
#include <QRectF>
#include <optional>
#include <vector>

namespace purrlot {

// Where the search panel opens: on the screen under the pointer, centred across that screen's
// visible area, its top edge a fifth of the visible height below the visible area's top, and
// moved up (or left) as far as the whole panel needs to stay inside that area. The
// rule is kept in the bottom-left, y-up points it was made in (rounding there), and given in
// Qt's top-left, y-down screen coordinates, so the panel lands on the same spot.
namespace SearchPanelPlace {

inline constexpr double width = 640;
inline constexpr double height = 470;

struct Screen {
    QRectF frame;   // the whole screen
    QRectF visible; // without panels and docks
};

// The panel's frame for a pointer and the screens in the system's order; `primary` indexes the
// main screen, taken when no screen holds the pointer. None without screens.
std::optional<QRectF> frame(QPointF pointer, const std::vector<Screen>& screens, int primary);

} // namespace SearchPanelPlace

} // namespace purrlot
