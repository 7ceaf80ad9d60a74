#pragma once

// Include last: Xlib's macros (None, Bool, Status) clash with Qt's and GoogleTest's names.
#include <X11/Xlib.h>

namespace purrlot::test {

// Whether the window, or the window manager's frame around it, stands above the other in the
// root window's stacking order.
inline bool standsAbove(unsigned long upper, unsigned long lower)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window rootWindow = DefaultRootWindow(display);
    const auto topLevel = [&](Window window) {
        for (int depth = 0; depth < 16; ++depth) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, window, &root, &parent, &children, &count))
                return Window(0);
            if (children)
                XFree(children);
            if (parent == rootWindow)
                return window;
            window = parent;
        }
        return Window(0);
    };
    const Window up = topLevel(Window(upper));
    const Window down = topLevel(Window(lower));
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    int upAt = -1, downAt = -1;
    if (up && down && XQueryTree(display, rootWindow, &root, &parent, &children, &count)) {
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == up)
                upAt = int(i);
            if (children[i] == down)
                downAt = int(i);
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return upAt >= 0 && downAt >= 0 && upAt > downAt;
}

} // namespace purrlot::test
