#include "core/search/SearchPanelPlace.h"

#include <cmath>

namespace purrlot::SearchPanelPlace {

namespace {

// A pixel row or column belongs to the screen it starts on.
bool holds(const QRectF& frame, QPointF point)
{
    return point.x() >= frame.left() && point.x() < frame.right() && point.y() >= frame.top() &&
           point.y() < frame.bottom();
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
    return QRectF(x, flip - (y + height), width, height);
}

} // namespace purrlot::SearchPanelPlace
