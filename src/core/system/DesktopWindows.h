#pragma once

#include <QRect>
#include <QtGlobal>
#include <vector>

namespace purrlot {

// Other programs' windows as the window manager stacks them, for the cats: walking cats hop
// over their borders, and a cat under another program's window is not clickable. Main thread
// only; every call asks the window manager afresh.
class DesktopWindows {
public:
    struct Window {
        // The window with its frame (title bar and borders), in Qt's global logical pixels.
        QRect frame;
        // One of this program's own windows.
        bool ours = false;
        // The window system's own id of the window (not of its frame); 0 when unknown.
        quint64 id = 0;
    };

    virtual ~DesktopWindows() = default;

    // The shown windows of the current desktop, frontmost first: ordinary and kept-above
    // windows only (never the desktop, docks and panels, menus, tooltips or notifications, and
    // never minimised or hidden ones).
    virtual std::vector<Window> stacking() const = 0;
};

} // namespace purrlot
