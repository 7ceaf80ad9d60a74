#pragma once

#include "core/system/HotKeyGrab.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>

namespace purrlot {

// Ctrl+Alt+Super+F taken on the X root window, with the Num Lock and Caps Lock variants so
// that the key works whatever their state. Presses reach us through a native event filter,
// which lets them on to Qt so that the press's time becomes the program's latest user time
// (the window it opens may then take the keyboard). The key is the one at F's place on the
// keyboard, whatever the layout writes there; when a new keyboard map puts that place on another
// key code, the grab moves with it.
class X11HotKeyGrab : public HotKeyGrab, private QAbstractNativeEventFilter {
public:
    X11HotKeyGrab();
    ~X11HotKeyGrab() override;

    // 0 when the key is ours; the X error code (10, BadAccess, when another client holds
    // it); -1 without an X connection or a key code for F.
    int grab(std::function<void()> pressed) override;
    void release() override;

    // The key code at F's place on this display's keyboard; 0 without X or without such a key.
    static std::uint8_t keycodeOfF();

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // Takes or gives back every lock variant of the key on this key code; the X error of the
    // first refused variant, after giving back the others.
    static int grabVariants(std::uint8_t keycode);
    static void releaseVariants(std::uint8_t keycode);
    // The keyboard's mapping changed: follow F's place to its key code.
    void remap();

    std::function<void()> m_pressed;
    std::uint8_t m_keycode = 0;
    bool m_grabbed = false;
    bool m_filtering = false;
    // The first event code of the XKB extension, whose layout changes Qt asks for; 0 without.
    std::uint8_t m_xkbEvent = 0;
};

} // namespace purrlot
