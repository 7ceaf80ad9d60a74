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

// Samples, on a connection of its own, whether one window (or its frame) stands above another,
// as often as a test asks: one question to the X server each time.
class StackingWatch {
public:
    StackingWatch(unsigned long upper, unsigned long lower) : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        m_root = DefaultRootWindow(m_display);
        m_upper = topLevel(Window(upper));
        m_lower = topLevel(Window(lower));
    }
    ~StackingWatch()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    StackingWatch(const StackingWatch&) = delete;
    StackingWatch& operator=(const StackingWatch&) = delete;

    bool ok() const { return m_display && m_upper && m_lower; }
    bool above() const
    {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        int upAt = -1, downAt = -1;
        if (!XQueryTree(m_display, m_root, &root, &parent, &children, &count))
            return false;
        for (unsigned i = 0; i < count; ++i) {
            if (children[i] == m_upper)
                upAt = int(i);
            if (children[i] == m_lower)
                downAt = int(i);
        }
        if (children)
            XFree(children);
        return upAt >= 0 && downAt >= 0 && upAt > downAt;
    }

private:
    Window topLevel(Window window) const
    {
        for (int depth = 0; depth < 16; ++depth) {
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
                return 0;
            if (children)
                XFree(children);
            if (parent == m_root)
                return window;
            window = parent;
        }
        return 0;
    }

    Display* m_display;
    Window m_root = 0;
    Window m_upper = 0;
    Window m_lower = 0;
};

} // namespace purrlot::test
