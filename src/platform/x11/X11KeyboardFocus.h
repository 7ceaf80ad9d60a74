#pragma once

#include "core/system/KeyboardFocus.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>

namespace purrlot {

// The keyboard's window through the window manager's _NET_ACTIVE_WINDOW, on the connection Qt
// already has. It notes the server time of every key and button event the program receives
// (the search key's press among them) and sends it with each request, as EWMH asks, so that a
// window manager that prevents focus stealing lets the request through. Off X11 it answers
// none and false.
class X11KeyboardFocus final : public KeyboardFocus, private QAbstractNativeEventFilter {
public:
    X11KeyboardFocus();
    ~X11KeyboardFocus() override;
    X11KeyboardFocus(const X11KeyboardFocus&) = delete;
    X11KeyboardFocus& operator=(const X11KeyboardFocus&) = delete;

    std::optional<Window> active() const override;
    std::optional<Window> idOf(QWindow* window) const override;
    // Followed through the root window's _NET_ACTIVE_WINDOW as the window manager changes it.
    std::optional<Window> lastOther() const override;
    // Our window's _NET_WM_USER_TIME is set to the time as well, for window managers that
    // compare it with the focused window's.
    bool activate(QWindow* window) override;
    bool activate(Window window) override;
    // Sets the input focus straight, at the time of the latest input.
    bool handTo(QWindow* window) override;

    // The server time of the latest key or button event; 0 (the server's "now") before any.
    std::uint32_t lastInputTime() const { return m_lastInput; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    bool ask(Window window, std::uint32_t source);
    // Notes the window that has the keyboard now when it is not one of ours.
    void noteActive();

    std::optional<Window> m_lastOther;
    std::uint32_t m_activeAtom = 0;
    std::uint32_t m_root = 0;

    std::uint32_t m_lastInput = 0;
    std::uint8_t m_inputOpcode = 0; // XInput's, when the server has it
    bool m_filtering = false;
};

} // namespace purrlot
