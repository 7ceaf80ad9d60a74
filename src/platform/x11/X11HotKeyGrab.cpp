#include "platform/x11/X11HotKeyGrab.h"

#include "platform/x11/X11Window.h"

#include <QCoreApplication>
#include <array>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>
// The XKB header names a field `explicit`, a C++ keyword.
#define explicit xkbExplicit
#include <xcb/xkb.h>
#undef explicit

namespace purrlot {

namespace {

constexpr std::uint32_t keysymF = 0x0066; // XK_f
constexpr std::uint16_t baseMask = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4;
// Caps Lock and Num Lock (Mod2 on every common layout) must not stop the key from working.
constexpr std::array<std::uint16_t, 4> lockVariants = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                       XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

std::uint8_t keycodeFor(xcb_connection_t* c, std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const std::uint8_t first = setup->min_keycode;
    const int count = setup->max_keycode - first + 1;
    xcb_get_keyboard_mapping_reply_t* reply = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, first, std::uint8_t(count)), nullptr);
    if (!reply)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
    const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
    const int perCode = reply->keysyms_per_keycode;
    std::uint8_t found = 0;
    for (int i = 0; perCode > 0 && i < length && !found; ++i) {
        if (syms[i] == keysym)
            found = std::uint8_t(first + i / perCode);
    }
    std::free(reply);
    return found;
}

// XKB names each key by its place, whatever the layout writes on it: "AC04" is the fourth key
// of the home row, where F sits on a QWERTY keyboard. 0 without XKB or without such a key.
std::uint8_t keycodeAtPlace(xcb_connection_t* c, const char (&place)[5])
{
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    const bool supported = use && use->supported;
    std::free(use);
    if (!supported)
        return 0;
    xcb_xkb_get_names_reply_t* reply = xcb_xkb_get_names_reply(
        c, xcb_xkb_get_names(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES), nullptr);
    if (!reply)
        return 0;
    xcb_xkb_get_names_value_list_t names{};
    xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(reply), reply->nTypes,
                                        reply->indicators, reply->virtualMods, reply->groupNames,
                                        reply->nKeys, reply->nKeyAliases, reply->nRadioGroups,
                                        reply->which, &names);
    std::uint8_t found = 0;
    for (int i = 0; names.keyNames && i < reply->nKeys && !found; ++i) {
        if (std::memcmp(names.keyNames[i].name, place, 4) == 0)
            found = std::uint8_t(reply->firstKey + i);
    }
    std::free(reply);
    return found;
}

// The key at F's place, so that a layout without Latin letters (Russian, Greek) or with F
// elsewhere (Dvorak) keeps the key where the user's hand knows it. A server without XKB has
// no places: the key that writes f stands in.
std::uint8_t keycodeOfFsPlace(xcb_connection_t* c)
{
    if (const std::uint8_t keycode = keycodeAtPlace(c, "AC04"))
        return keycode;
    return keycodeFor(c, keysymF);
}

} // namespace

X11HotKeyGrab::X11HotKeyGrab() = default;

std::uint8_t X11HotKeyGrab::keycodeOfF()
{
    xcb_connection_t* c = X11Window::connection();
    return c ? keycodeOfFsPlace(c) : 0;
}

X11HotKeyGrab::~X11HotKeyGrab()
{
    release();
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

int X11HotKeyGrab::grabVariants(std::uint8_t keycode)
{
    xcb_connection_t* c = X11Window::connection();
    const xcb_window_t root = c ? X11Window::rootWindow(c) : xcb_window_t(XCB_NONE);
    if (!c || !keycode || root == XCB_NONE)
        return -1;
    int failure = 0;
    for (std::uint16_t variant : lockVariants) {
        xcb_generic_error_t* error =
            xcb_request_check(c, xcb_grab_key_checked(c, 1, root, baseMask | variant, keycode,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            failure = error->error_code;
            std::free(error);
            break;
        }
    }
    // Give back the variants we did get, so nothing half-registered stays behind.
    if (failure)
        releaseVariants(keycode);
    return failure;
}

void X11HotKeyGrab::releaseVariants(std::uint8_t keycode)
{
    xcb_connection_t* c = X11Window::connection();
    const xcb_window_t root = c ? X11Window::rootWindow(c) : xcb_window_t(XCB_NONE);
    if (!c || !keycode || root == XCB_NONE)
        return;
    for (std::uint16_t variant : lockVariants)
        xcb_ungrab_key(c, keycode, root, baseMask | variant);
    xcb_flush(c);
}

int X11HotKeyGrab::grab(std::function<void()> pressed)
{
    xcb_connection_t* c = X11Window::connection();
    if (!c)
        return -1;
    m_keycode = keycodeOfFsPlace(c);
    if (!m_keycode)
        return -1;
    if (const int failure = grabVariants(m_keycode))
        return failure;
    if (!m_xkbEvent) {
        const char name[] = "XKEYBOARD";
        xcb_query_extension_reply_t* xkb =
            xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
        if (xkb && xkb->present)
            m_xkbEvent = xkb->first_event;
        std::free(xkb);
    }
    m_pressed = std::move(pressed);
    m_grabbed = true;
    if (!m_filtering) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
    return 0;
}

void X11HotKeyGrab::release()
{
    if (!m_grabbed)
        return;
    m_grabbed = false;
    m_pressed = nullptr;
    releaseVariants(m_keycode);
}

void X11HotKeyGrab::remap()
{
    xcb_connection_t* c = X11Window::connection();
    const std::uint8_t keycode = c ? keycodeOfFsPlace(c) : 0;
    if (!keycode || keycode == m_keycode)
        return;
    releaseVariants(m_keycode);
    m_keycode = keycode;
    // Another program may hold the key at its new place; then the key stays silent until the
    // next registration, as after any refusal.
    if (grabVariants(m_keycode) != 0)
        m_keycode = 0;
}

bool X11HotKeyGrab::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_grabbed || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        if (static_cast<const xcb_mapping_notify_event_t*>(message)->request ==
            XCB_MAPPING_KEYBOARD)
            remap();
        return false;
    }
    // XKB's events carry their kind in their second byte: 0 a new keyboard, 1 a new map.
    if (m_xkbEvent && type == m_xkbEvent) {
        const std::uint8_t kind = reinterpret_cast<const std::uint8_t*>(message)[1];
        if (kind == 0 || kind == 1)
            remap();
        return false;
    }
    if (type != XCB_KEY_PRESS)
        return false;
    const auto* press = static_cast<const xcb_key_press_event_t*>(message);
    if (!m_keycode || press->detail != m_keycode || (press->state & baseMask) != baseMask)
        return false;
    if (m_pressed)
        m_pressed();
    // Qt goes on to note the press's time, and finds no window of its own for it.
    return false;
}

} // namespace purrlot
