#pragma once

#include <functional>

class QWindow;

namespace purrlot {

// Whether other windows cover one of ours entirely. A window that is shown and exposed may
// still be out of sight under others, and the window system tells Qt nothing of it; what is
// drawn there is wasted. A window is named by Qt's handle, which this side only passes along.
class WindowCover {
public:
    virtual ~WindowCover() = default;

    // Starts calling `changed` with whether `window` is covered entirely now: true when no
    // pixel of it can be seen, false as soon as any can. One window at a time; a new call
    // replaces the last (the same window again after its native window was made anew), an
    // empty function stops. Where the window system cannot say, nothing is ever called and
    // the window counts as seen.
    virtual void watch(QWindow* window, std::function<void(bool covered)> changed) = 0;
};

} // namespace purrlot
