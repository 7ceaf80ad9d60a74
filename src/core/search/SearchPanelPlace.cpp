#include "core/search/SearchPanelPlace.h"

#include <algorithm>
#include <cmath>

namespace purrlot::SearchPanelPlace {

namespace {

// A pixel row or column belongs to the screen it starts on.
bool holds(const QRectF& frame, QPointF point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
}

// Where a panel `length` long that would start at `start` starts inside the span from `first`
// to `last`: moved back until its far end is inside, never past the span's start, which shows
// the panel's top (its query row) or left edge when the span is shorter than the panel.
double inside(double start, double length, double first, double last)
{
    return std::max(std::min(start, last - length), first);
}

} // namespace

std::optional<QRectF> frame(QPointF pointer, const std::vector<Screen>& screens, int primary)
{
    if (screens.empty())
        return std::nullopt;
    const Screen* screen = nullptr;
    for (const Screen& s : screens) {
        if (holds(s.frame, pointer)) {
            screen = &s;
            break;
        }
    }
    if (!screen)
        screen =
            &screens[primary >= 0 && std::size_t(primary) < screens.size() ? std::size_t(primary)
                                                                           : 0];

    // y-up points have their origin at the bottom of the main screen.
    const double flip =
        screens[primary >= 0 && std::size_t(primary) < screens.size() ? std::size_t(primary) : 0]
            .frame.bottom();
    const QRectF& visible = screen->visible;
    const double visibleMaxY = flip - visible.top();
    // std::round takes halves away from zero.
    const double x = std::round(visible.center().x() - width / 2);
    const double y = std::round(visibleMaxY - 0.2 * visible.height() - height);
    return QRectF(inside(x, width, visible.left(), visible.right()),
                  inside(flip - (y + height), height, visible.top(), visible.bottom()), width,
                  height);
}

} // namespace purrlot::SearchPanelPlace
