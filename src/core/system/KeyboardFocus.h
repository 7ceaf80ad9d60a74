#pragma once

#include <cstdint>
#include <optional>

class QWindow;

namespace purrlot {

// Which window has the keyboard, and handing it to a window of ours or back to another
// program's. Each hand-over carries the time of the user's latest key press or click that the
// program saw (the one that asked for it), so that the window manager's focus-stealing
// prevention takes it for the user's own doing. Main thread only.
class KeyboardFocus {
public:
    using Window = std::uint64_t;

    virtual ~KeyboardFocus() = default;

    // The window that has the keyboard now, as the window manager says; none when it says
    // nothing.
    virtual std::optional<Window> active() const = 0;
    // The desktop's name for one of our windows; none before it has a native window.
    virtual std::optional<Window> idOf(QWindow* window) const = 0;
    // The window of another program that had the keyboard last: the one that has it now, or
    // the one that had it before one of ours took it. None when none has been seen.
    virtual std::optional<Window> lastOther() const { return std::nullopt; }
    // Asks for the keyboard for our own window. False when the window manager could not be
    // asked.
    virtual bool activate(QWindow* window) = 0;
    // Gives the keyboard back to another window, as a task switcher would.
    virtual bool activate(Window window) = 0;
    // Hands the keyboard from one of our windows to another of ours that shows, as the program
    // that has it may, without the window manager, which would raise that window over every
    // other. False when it could not: ask with `activate` then.
    virtual bool handTo(QWindow* window)
    {
        (void)window;
        return false;
    }
};

} // namespace purrlot
