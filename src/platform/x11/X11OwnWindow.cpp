#include "platform/x11/X11OwnWindow.h"

#include "platform/x11/X11KeptPixels.h"
#include "platform/x11/X11Window.h"

namespace purrlot {

bool X11OwnWindow::setKeptAbove(QWindow* window, bool on)
{
    return X11Window::setState(window, "_NET_WM_STATE_ABOVE", on);
}

bool X11OwnWindow::setOnEveryDesktop(QWindow* window, bool on)
{
    const bool sticky = X11Window::setState(window, "_NET_WM_STATE_STICKY", on);
    const bool desktop = X11Window::setOnAllDesktops(window, on);
    return sticky && desktop;
}

bool X11OwnWindow::hasCompositor() const
{
    return X11Window::hasCompositor();
}

bool X11OwnWindow::minimiseOthers()
{
    return X11Window::minimiseOthers();
}

bool X11OwnWindow::setInputShape(QWindow* window, const std::vector<QRect>& rects)
{
    return X11Window::setInputShape(window, rects);
}

bool X11OwnWindow::setShape(QWindow* window, const std::vector<QRect>& rects)
{
    return X11Window::setShape(window, rects);
}

bool X11OwnWindow::stackUnderPopups(QWindow* window, const std::vector<QWindow*>& over)
{
    return X11Window::stackUnderPopups(window, over);
}

bool X11OwnWindow::frontIsOurs(QPoint at) const
{
    return X11Window::frontIsOurs(at);
}

bool X11OwnWindow::keepPixels(QWindow* window)
{
    return X11KeptPixels::keep(window);
}

bool X11OwnWindow::putPixels(QWindow* window, const std::vector<QRect>& rects,
                             const std::function<void(QPainter&, QRect)>& paint)
{
    return X11KeptPixels::put(window, rects, paint);
}

} // namespace purrlot
