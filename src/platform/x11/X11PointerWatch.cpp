#include "platform/x11/X11PointerWatch.h"

#include "platform/x11/X11Window.h"

#include <QCursor>
#include <QSocketNotifier>
#include <cstdlib>
#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

namespace purrlot {

namespace {

xcb_extension_t inputExtension = {"XInputExtension", 0};

// The XInput2 requests and events used here, as the protocol lays them out.
constexpr std::uint8_t queryVersion = 47;
constexpr std::uint8_t selectEvents = 46;
constexpr std::uint16_t allMasterDevices = 1;
constexpr std::uint16_t rawKeyPress = 13;
constexpr std::uint16_t rawKeyRelease = 14;
constexpr std::uint16_t rawButtonPress = 15;
constexpr std::uint16_t rawButtonRelease = 16;
constexpr std::uint16_t rawMotion = 17;

struct QueryVersionRequest {
    std::uint8_t major = 0; // both opcodes and the length are filled in by xcb
    std::uint8_t minor = 0;
    std::uint16_t length = 0;
    std::uint16_t majorVersion = 2;
    std::uint16_t minorVersion = 2;
};
static_assert(sizeof(QueryVersionRequest) == 8);

struct SelectEventsRequest {
    std::uint8_t major = 0;
    std::uint8_t minor = 0;
    std::uint16_t length = 0;
    std::uint32_t window = 0;
    std::uint16_t masks = 1;
    std::uint16_t pad = 0;
    // One mask: the device, its length in 4-byte units and its bits.
    std::uint16_t device = allMasterDevices;
    std::uint16_t maskLength = 1;
    std::uint32_t bits = (1u << rawKeyPress) | (1u << rawKeyRelease) | (1u << rawButtonPress) |
                         (1u << rawButtonRelease) | (1u << rawMotion);
};
static_assert(sizeof(SelectEventsRequest) == 20);

template <typename Request>
unsigned send(xcb_connection_t* c, Request& request, std::uint8_t opcode, bool isVoid)
{
    // xcb's own two slots first, then the request and its (empty) padding.
    iovec parts[4];
    parts[2].iov_base = &request;
    parts[2].iov_len = sizeof request;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = 0;
    xcb_protocol_request_t protocol = {2, &inputExtension, opcode, std::uint8_t(isVoid)};
    return xcb_send_request(c, isVoid ? 0 : XCB_REQUEST_CHECKED, parts + 2, &protocol);
}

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
    State state;
    state.position = QCursor::pos();
    // Asked on Qt's connection: a reply awaited on the watching one could leave raw events
    // read but unseen until the next ones arrive.
    xcb_connection_t* c = X11Window::connection();
    if (!c)
        return state;
    const unsigned mask = queryMask(c, X11Window::rootWindow(c));
    state.buttonDown = (mask & buttonsMask) != 0;
    state.ctrl = (mask & controlMask) != 0;
    state.alt = (mask & altMask) != 0;
    state.super = (mask & superMask) != 0;
    return state;
}

void X11PointerWatch::watch(std::function<void()> changed)
{
    m_changed = std::move(changed);
    if (m_changed && !m_connection)
        connect();
    else if (!m_changed)
        disconnect();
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
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &inputExtension);
    if (!screens.rem || !input || !input->present) {
        xcb_disconnect(c);
        return false;
    }
    // The server wants to hear which version of XInput2 a client speaks before it selects.
    QueryVersionRequest version;
    xcb_generic_error_t* error = nullptr;
    std::free(xcb_wait_for_reply(c, send(c, version, queryVersion, false), &error));
    if (error) {
        std::free(error);
        xcb_disconnect(c);
        return false;
    }
    m_connection = c;
    m_root = screens.data->root;
    m_opcode = input->major_opcode;
    SelectEventsRequest request;
    request.window = m_root;
    send(c, request, selectEvents, true);
    xcb_flush(c);
    m_keys = queryMask(c, m_root) & modifierMask; // before any event can be queued
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { read(); });
    return true;
}

void X11PointerWatch::disconnect()
{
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
                keys = keys || type == rawKeyPress || type == rawKeyRelease;
                news =
                    news || type == rawMotion || type == rawButtonPress || type == rawButtonRelease;
            }
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_connection)) {
        disconnect();
        return;
    }
    if (keys) {
        // Any key: only a change of the modifiers is news.
        xcb_connection_t* c = X11Window::connection();
        const unsigned held = c ? queryMask(c, X11Window::rootWindow(c)) & modifierMask : m_keys;
        news = news || held != m_keys;
        m_keys = held;
    }
    if (news && m_changed)
        m_changed();
}

} // namespace purrlot
