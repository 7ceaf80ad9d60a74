#pragma once

#include "core/system/HotKeyGrab.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>

namespace purrlot {

// Ctrl+Alt+Super+F taken on the X root window, with the Num Lock and Caps Lock variants so
// that the key works whatever their state. Presses reach us through a native event filter.
class X11HotKeyGrab : public HotKeyGrab, private QAbstractNativeEventFilter {
public:
    X11HotKeyGrab();
    ~X11HotKeyGrab() override;

    // 0 when the key is ours; the X error code (10, BadAccess, when another client holds
    // it); -1 without an X connection or a key code for F.
    int grab(std::function<void()> pressed) override;
    void release() override;

    // The key code of F on this display's keyboard; 0 without X or without an F key.
    static std::uint8_t keycodeOfF();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    std::function<void()> m_pressed;
    std::uint8_t m_keycode = 0;
    bool m_grabbed = false;
    bool m_filtering = false;
};

} // namespace purrlot
