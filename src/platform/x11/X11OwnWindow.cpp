/*
 * Passes requests about the program's windows on to X11Window and X11KeptPixels and keeps no state
 * between calls. Only the owner property is written here, directly on Qt's connection.
 */
#include "platform/x11/X11OwnWindow.h"

#include "platform/x11/X11KeptPixels.h"
#include "platform/x11/X11Window.h"

#include <QWindow>
#include <xcb/xcb.h>

namespace purrlot {

bool X11OwnWindow::setKeptAbove(QWindow* window, bool on)
{
    return X11Window::setState(window, "_NET_WM_STATE_ABOVE", on);
}

bool X11OwnWindow::setOnEveryDesktop(QWindow* window, bool on)
{
    // Both calls run before their results are joined, so a failed sticky request does not skip the
    // desktop one; false can therefore still mean that one of the two was sent.
    const bool sticky = X11Window::setState(window, "_NET_WM_STATE_STICKY", on);
    // Turning it off names the root's current desktop, or 0 when that cannot be read.
    const bool desktop = X11Window::setOnAllDesktops(window, on);
    return sticky && desktop;
}

bool X11OwnWindow::setOwner(QWindow* window, QWindow* owner)
{
    xcb_connection_t* c = X11Window::connection();
    if (!c || !window || !owner)
        return false;
    const auto ownerID = xcb_window_t(owner->winId());
    // The window manager reads the owner when told the property changed, even to the same value.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()),
                        XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &ownerID);
    // xcb only queues the request; unflushed, it would wait for other traffic on the connection.
    xcb_flush(c);
    // Means sent, not accepted: the server's answer is not checked.
    return true;
}

std::optional<QPoint> X11OwnWindow::placeOnScreen(QWindow* window) const
{
    return X11Window::placeOnScreen(window);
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
    // Rectangles are scaled outwards to whole device pixels: at ratio 1.5, x 1 and width 3 become
    // x 1 and width 5. An empty list leaves no area that takes clicks.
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
    // A point that no viewable window covers counts as ours.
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
