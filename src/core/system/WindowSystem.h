#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace purrlot {

// The desktop's windows as seen from outside their applications: which windows a process
// owns, their titles and minimised state, and raising one. Only ever asks the window manager;
// an application that ignores it is simply not brought forward. The questions may be asked from
// the thread that looks for a session's window as well as from the main thread; windows are
// raised and restored from the main thread.
class WindowSystem {
public:
    using Window = std::uint64_t;

    virtual ~WindowSystem() = default;

    // Whether windows of other applications can be raised and restored at all.
    virtual bool isTrusted() const = 0;
    // Asks the user to allow it, where the system has such a permission.
    virtual void requestPermission() = 0;

    // The windows of one process, frontmost first.
    virtual std::vector<Window> windows(std::int32_t pid) const = 0;
    // The window's title; none when it has none or is gone.
    virtual std::optional<QString> title(Window window) const = 0;
    virtual bool isMinimised(Window window) const = 0;
    virtual void unminimise(Window window) = 0;
    // Raises the window and gives it the focus.
    virtual void raise(Window window) = 0;
    // Brings the process's frontmost window forward; false when it has no window.
    virtual bool activate(std::int32_t pid) = 0;
};

} // namespace purrlot
