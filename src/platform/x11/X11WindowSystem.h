#pragma once

#include "core/system/WindowSystem.h"

#include <QByteArray>
#include <cstdint>

struct xcb_connection_t;

namespace purrlot {

// The windows of an X11 desktop through the window manager's EWMH hints, over a connection of
// its own: the managed windows in stacking order, their owning process (_NET_WM_PID), titles
// and hidden state, and activation requests sent as a pager would, switching to the window's
// desktop first. Windows can be raised when
// the window manager supports _NET_ACTIVE_WINDOW. Without a display every answer is empty.
// The connection is xcb's, which is safe to share between threads: questions come from the main
// thread and from the one that looks for a session's window.
class X11WindowSystem final : public WindowSystem {
public:
    // The display named, or $DISPLAY when empty.
    explicit X11WindowSystem(const QByteArray& display = {});
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    bool isConnected() const { return m_connection != nullptr; }

    bool isTrusted() const override;
    // There is nothing to ask for on X11: the window manager decides.
    void requestPermission() override {}
    std::vector<Window> windows(std::int32_t pid) const override;
    std::optional<QString> title(Window window) const override;
    bool isMinimised(Window window) const override;
    void unminimise(Window window) override;
    void raise(Window window) override;
    bool activate(std::int32_t pid) override;

    // The window that has the focus, as the window manager says (_NET_ACTIVE_WINDOW).
    std::optional<Window> activeWindow() const;
    // The process that owns the focused window: the frontmost application.
    std::optional<std::int32_t> activeProcess() const;
    // Whether the process owns a managed window: what makes it an application here.
    bool ownsWindow(std::int32_t pid) const { return !windows(pid).empty(); }

private:
    enum Atom {
        clientListStacking,
        clientList,
        wmPid,
        netWmName,
        utf8String,
        wmState,
        wmStateHidden,
        activeWindowAtom,
        supported,
        compoundText,
        wmDesktop,
        currentDesktop,
        atomCount
    };

    std::vector<std::uint32_t> cardinals(std::uint32_t window, Atom property,
                                         std::uint32_t type) const;
    std::vector<Window> managedWindows() const;
    void requestActivation(std::uint32_t window);
    void send(std::uint32_t window, Atom type, std::uint32_t first, std::uint32_t second,
              std::uint32_t third);

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint32_t m_atoms[atomCount] = {};
};

} // namespace purrlot
