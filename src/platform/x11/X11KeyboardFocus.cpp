/*
 * Reads the active window from a property of the root window, and asks for another by a message to
 * the root. The event filter feeds both sides: key and button events move m_lastInput forward,
 * which every request carries, and property changes lead to noteActive(), which keeps the last
 * window that is not ours. Both activate() overloads end in ask(), while handTo() sets the focus
 * without the window manager. The filter is installed only if the X connection and the application
 * object exist at construction.
 */
#include "platform/x11/X11KeyboardFocus.h"

#include "platform/x11/X11Window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace purrlot {

namespace {

// EWMH's sources of an activation request.
constexpr std::uint32_t fromApplication = 1;
constexpr std::uint32_t fromPager = 2;
// XInput 2's event kinds from key press to button release.
constexpr std::uint16_t xiKeyPress = 2;
constexpr std::uint16_t xiButtonRelease = 5;

// Server times wrap around after 49 days; a later one is less than half the range ahead.
bool isLater(std::uint32_t time, std::uint32_t than)
{
    // The unsigned difference carries over the wrap: time 5 against 0xFFFFFFF0 gives 21, so it is
    // later, while the reverse gives 0xFFFFFFEB and is not. A `than` of 0 means that no time is
    // noted yet, so whatever comes is taken.
    return than == 0 || (time != than && std::uint32_t(time - than) < 0x80000000u);
}

} // namespace

X11KeyboardFocus::X11KeyboardFocus()
{
    xcb_connection_t* c = X11Window::connection();
    if (!c || !QCoreApplication::instance())
        return;
    // Qt takes the pointer's buttons from XInput 2 where the server has it.
    const char name[] = "XInputExtension";
    // The length leaves out the closing zero byte, which is no part of the extension's name.
    xcb_query_extension_reply_t* input =
        xcb_query_extension_reply(c, xcb_query_extension(c, sizeof name - 1, name), nullptr);
    if (input && input->present)
        m_inputOpcode = input->major_opcode;
    std::free(input);
    QCoreApplication::instance()->installNativeEventFilter(this);
    m_filtering = true;
    // The root window's property changes, added to those Qt already hears of: the window
    // manager names the window with the keyboard there.
    m_root = X11Window::rootWindow(c);
    m_activeAtom = X11Window::atomNamed(c, "_NET_ACTIVE_WINDOW");
    if (m_root != XCB_NONE) {
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, m_root), nullptr);
        if (attributes) {
            // Setting the mask replaces this client's whole selection on the root, and Qt shares
            // the connection: without the old bits Qt would stop hearing its own root events.
            const std::uint32_t mask =
                attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(c);
            std::free(attributes);
        }
    }
    // The filter hears only of later changes, so the window active at the start is read here.
    noteActive();
}

void X11KeyboardFocus::noteActive()
{
    const std::optional<Window> now = active();
    if (!now)
        return;
    // handle() is tested first because winId() would create the native window of a QWindow that
    // has none yet. When one of ours is active, m_lastOther keeps its earlier value.
    for (QWindow* ours : QGuiApplication::allWindows()) {
        if (ours->handle() && Window(ours->winId()) == *now)
            return;
    }
    m_lastOther = now;
}

std::optional<KeyboardFocus::Window> X11KeyboardFocus::lastOther() const
{
    return m_lastOther;
}

X11KeyboardFocus::~X11KeyboardFocus()
{
    // The application object may be gone before this one, and then there is nothing to take the
    // filter from.
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

std::optional<KeyboardFocus::Window> X11KeyboardFocus::active() const
{
    xcb_connection_t* c = X11Window::connection();
    if (!c)
        return std::nullopt;
    const xcb_atom_t property = X11Window::atomNamed(c, "_NET_ACTIVE_WINDOW");
    const xcb_window_t root = X11Window::rootWindow(c);
    if (property == XCB_ATOM_NONE || root == XCB_NONE)
        return std::nullopt;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, property, XCB_ATOM_WINDOW, 0, 1), nullptr);
    if (!reply)
        return std::nullopt;
    std::optional<Window> window;
    // A property that is not set comes back with format 0 and no value, so these checks must pass
    // before the value is read.
    if (reply->format == 32 && reply->type == XCB_ATOM_WINDOW &&
        xcb_get_property_value_length(reply) == 4) {
        const auto id = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
        if (id != XCB_WINDOW_NONE)
            window = id;
    }
    std::free(reply);
    return window;
}

std::optional<KeyboardFocus::Window> X11KeyboardFocus::idOf(QWindow* window) const
{
    if (!window || !window->handle())
        return std::nullopt;
    return Window(window->winId());
}

bool X11KeyboardFocus::activate(QWindow* window)
{
    const std::optional<Window> id = idOf(window);
    xcb_connection_t* c = X11Window::connection();
    if (!id || !c)
        return false;
    // A user time of 0 has a meaning of its own in EWMH, that the window should not get the focus
    // when mapped, so nothing is written before the first input.
    if (m_lastInput != 0) {
        const xcb_atom_t userTime = X11Window::atomNamed(c, "_NET_WM_USER_TIME");
        if (userTime != XCB_ATOM_NONE)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(*id), userTime,
                                XCB_ATOM_CARDINAL, 32, 1, &m_lastInput);
    }
    return ask(*id, fromApplication);
}

bool X11KeyboardFocus::activate(Window window)
{
    // EWMH keeps this source for requests that stand for a direct action of the user. The window's
    // _NET_WM_USER_TIME is left alone here.
    return ask(window, fromPager);
}

bool X11KeyboardFocus::handTo(QWindow* window)
{
    const std::optional<Window> id = idOf(window);
    xcb_connection_t* c = X11Window::connection();
    if (!id || !c || !window->isVisible())
        return false;
    // If the window later stops being viewable, the focus passes to its closest viewable ancestor.
    // The true below means that the request was sent, not that the focus has moved.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, xcb_window_t(*id), m_lastInput);
    xcb_flush(c);
    return true;
}

bool X11KeyboardFocus::ask(Window window, std::uint32_t source)
{
    xcb_connection_t* c = X11Window::connection();
    if (!c)
        return false;
    const xcb_window_t root = X11Window::rootWindow(c);
    const xcb_atom_t type = X11Window::atomNamed(c, "_NET_ACTIVE_WINDOW");
    if (root == XCB_NONE || type == XCB_ATOM_NONE)
        return false;
    const std::optional<Window> current = active();
    xcb_client_message_event_t event;
    // All five data words are sent, so the two not filled in below must be zero.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window);
    event.type = type;
    event.data.data32[0] = source;
    event.data.data32[1] = m_lastInput; // 0 is XCB_CURRENT_TIME
    event.data.data32[2] = current ? xcb_window_t(*current) : xcb_window_t(XCB_WINDOW_NONE);
    // With these two masks the event reaches the clients that selected them on the root, the
    // window manager among them.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
}

bool X11KeyboardFocus::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    std::optional<std::uint32_t> time;
    // The top bit marks an event that came through SendEvent; without it 156 reads as 28, a
    // PropertyNotify.
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == m_root && m_activeAtom != XCB_ATOM_NONE &&
            change->atom == m_activeAtom)
            noteActive();
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE:
        // The four share their layout up to the time.
        time = static_cast<const xcb_key_press_event_t*>(message)->time;
        break;
    case XCB_GE_GENERIC: {
        // XInput 2's key and button events: their kind at byte 8, their time at byte 12.
        const auto* bytes = static_cast<const std::uint8_t*>(message);
        std::uint16_t kind = 0;
        std::memcpy(&kind, bytes + 8, sizeof kind);
        // All extensions share the generic event type, so the opcode in byte 1 tells XInput's
        // events from the others. An m_inputOpcode of 0 matches none.
        if (m_inputOpcode && bytes[1] == m_inputOpcode && kind >= xiKeyPress &&
            kind <= xiButtonRelease) {
            std::uint32_t stamp = 0;
            std::memcpy(&stamp, bytes + 12, sizeof stamp);
            time = stamp;
        }
        break;
    }
    default:
        break;
    }
    // An event with an older time than the one noted never moves it back.
    if (time && isLater(*time, m_lastInput))
        m_lastInput = *time;
    return false;
}

} // namespace purrlot
