#include "platform/x11/X11PointerWatch.h"

#include "platform/x11/X11Window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace purrlot {

namespace {

// The bits of the core protocol's key and button mask.
constexpr unsigned controlMask = XCB_MOD_MASK_CONTROL;
constexpr unsigned altMask = XCB_MOD_MASK_1;
constexpr unsigned superMask = XCB_MOD_MASK_4;
constexpr unsigned modifierMask = controlMask | altMask | superMask;
constexpr unsigned buttonsMask = XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_2 | XCB_BUTTON_MASK_3 |
                                 XCB_BUTTON_MASK_4 | XCB_BUTTON_MASK_5;

unsigned queryMask(xcb_connection_t* c, xcb_window_t root)
{
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply)
        return 0;
    const unsigned mask = reply->mask;
    std::free(reply);
    return mask;
}

} // namespace

X11PointerWatch::X11PointerWatch() = default;

X11PointerWatch::~X11PointerWatch()
{
    disconnect();
}

PointerWatch::State X11PointerWatch::state() const
{
    return m_connection ? m_state : ask();
}

void X11PointerWatch::refresh()
{
    // Not watching, every read asks anyway.
    if (m_connection)
        m_state = ask();
}

PointerWatch::State X11PointerWatch::ask() const
{
    State state;
    // Asked on Qt's connection: a reply awaited on the watching one could leave raw events
    // read but unseen until the next ones arrive.
    xcb_connection_t* c = X11Window::connection();
    if (!c) {
        state.position = QCursor::pos();
        return state;
    }
    // One question for both the place and the buttons and keys: each costs a wake of this
    // thread and of Qt's reader, many times a second while the pointer moves.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(c, xcb_query_pointer(c, X11Window::rootWindow(c)), nullptr);
    unsigned mask = 0;
    const bool answered = reply != nullptr;
    if (answered) {
        mask = reply->mask;
        state.position = QPoint(reply->root_x, reply->root_y);
        std::free(reply);
    }
    // Qt's logical pixels are the display's own unless some screen scales them.
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (!answered || std::any_of(screens.begin(), screens.end(),
                                 [](const QScreen* s) { return s->devicePixelRatio() != 1; }))
        state.position = QCursor::pos();
    state.buttonDown = (mask & buttonsMask) != 0;
    state.ctrl = (mask & controlMask) != 0;
    state.alt = (mask & altMask) != 0;
    state.super = (mask & superMask) != 0;
    return state;
}

bool X11PointerWatch::watch(std::function<void()> changed)
{
    m_changed = std::move(changed);
    if (m_changed && !m_connection)
        connect();
    else if (!m_changed)
        disconnect();
    return m_changed && m_connection;
}

bool X11PointerWatch::connect()
{
    // Qt's own connection is not asked: where Qt reads its events it may keep XInput2's to
    // itself, and closing this one ends the selection without touching Qt's.
    if (!X11Window::connection())
        return false;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (!screens.rem || !input || !input->present) {
        xcb_disconnect(c);
        return false;
    }
    // The server wants to hear which version of XInput2 a client speaks before it selects.
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), &error));
    if (error) {
        std::free(error);
        xcb_disconnect(c);
        return false;
    }
    m_connection = c;
    m_root = screens.data->root;
    m_opcode = input->major_opcode;
    // The raw events of every master device: they come whichever window has the pointer.
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t bits;
    } mask = {{XCB_INPUT_DEVICE_ALL_MASTER, 1},
              XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                  XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS |
                  XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE | XCB_INPUT_XI_EVENT_MASK_RAW_MOTION};
    xcb_input_xi_select_events(c, m_root, 1, &mask.head);
    xcb_flush(c);
    m_keys = queryMask(c, m_root) & modifierMask; // before any event can be queued
    m_state = ask();
    m_lookedAt = m_state.position;
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { read(); });
    m_warps = std::make_unique<QTimer>();
    m_warps->setInterval(warpLookMs);
    QObject::connect(m_warps.get(), &QTimer::timeout, m_warps.get(), [this] { lookForWarps(); });
    m_warps->start();
    return true;
}

void X11PointerWatch::disconnect()
{
    m_warps.reset();
    m_notifier.reset();
    if (m_connection)
        xcb_disconnect(m_connection);
    m_connection = nullptr;
}

void X11PointerWatch::read()
{
    if (!m_connection)
        return;
    bool news = false;
    bool keys = false;
    // A fast mouse sends hundreds of moves a second: one call for all read at once.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        if ((event->response_type & 0x7f) == XCB_GE_GENERIC) {
            const auto* generic = reinterpret_cast<const xcb_ge_generic_event_t*>(event);
            if (generic->extension == m_opcode) {
                const std::uint16_t type = generic->event_type;
                keys = keys || type == XCB_INPUT_RAW_KEY_PRESS || type == XCB_INPUT_RAW_KEY_RELEASE;
                news = news || type == XCB_INPUT_RAW_MOTION || type == XCB_INPUT_RAW_BUTTON_PRESS ||
                       type == XCB_INPUT_RAW_BUTTON_RELEASE;
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return;
    }
    if (!news && !keys)
        return;
    m_heard = m_heard || news;
    // One question for the whole batch: where the pointer is now and what is held down.
    const State now = ask();
    const unsigned held =
        (now.ctrl ? controlMask : 0) | (now.alt ? altMask : 0) | (now.super ? superMask : 0);
    // Any key: only a change of the modifiers is news.
    news = news || held != m_keys;
    m_keys = held;
    m_state = now;
    if (news && m_changed)
        m_changed();
}

void X11PointerWatch::lookForWarps()
{
    // A pointer that sends events is moving anyway: its place comes with them.
    if (std::exchange(m_heard, false) || !m_connection)
        return;
    // Asked on the watch's own connection, which wakes no reader thread of Qt's: a look
    // costs one round trip and nothing else while the pointer stays put.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
    if (!reply)
        return;
    const QPoint at(reply->root_x, reply->root_y);
    std::free(reply);
    // Events that came while the answer was awaited wait in the connection's queue, where the
    // socket's notifier would not see them.
    read();
    if (at == std::exchange(m_lookedAt, at))
        return;
    m_state = ask();
    if (m_changed)
        m_changed();
}

} // namespace purrlot
