#include "platform/x11/X11PointerWatch.h"

#include "platform/x11/X11Window.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <utility>
#include <xcb/record.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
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

// The categories of the RECORD extension's replies that the watch tells apart.
constexpr std::uint8_t recordFromClient = 1;
constexpr std::uint8_t recordStartOfData = 4;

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

X11PointerWatch::X11PointerWatch(Warps warps) : m_warps(warps) {}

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
    // Not on the watching connection: a reply awaited there could leave raw events read but
    // unseen until the next ones arrive. Nor on Qt's, whose reader thread would read the
    // answer and wake this one.
    xcb_connection_t* c = X11Window::questions();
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
    m_notifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(),
                     [this] { read(); });
    if (m_warps == Warps::look || !startRecording())
        startLooking();
    return true;
}

void X11PointerWatch::disconnect()
{
    stopRecording();
    stopLooking();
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
    if (news)
        m_heard = true;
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

bool X11PointerWatch::startRecording()
{
    // A connection of its own: once it enables the recording it may send nothing else, and
    // closing it ends the recording with the context.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* record =
        xcb_connection_has_error(c) ? nullptr : xcb_get_extension_data(c, &xcb_record_id);
    if (!record || !record->present) {
        xcb_disconnect(c);
        return false;
    }
    std::free(xcb_record_query_version_reply(c, xcb_record_query_version(c, 1, 13), nullptr));
    // Only the warp requests, the core one and XInput 2's, of every client: the bytes recorded
    // are never read, a batch of them says the pointer may have moved.
    xcb_record_range_t range = {};
    range.core_requests = {XCB_WARP_POINTER, XCB_WARP_POINTER};
    range.ext_requests.major = {m_opcode, m_opcode};
    range.ext_requests.minor = {XCB_INPUT_XI_WARP_POINTER, XCB_INPUT_XI_WARP_POINTER};
    const xcb_record_client_spec_t clients = XCB_RECORD_CS_ALL_CLIENTS;
    const xcb_record_context_t context = xcb_generate_id(c);
    if (xcb_generic_error_t* error = xcb_request_check(
            c, xcb_record_create_context_checked(c, context, 0, 1, 1, &clients, &range))) {
        std::free(error);
        xcb_disconnect(c);
        return false;
    }
    const unsigned sequence = xcb_record_enable_context(c, context).sequence;
    // The first reply says the recording started.
    xcb_generic_error_t* error = nullptr;
    auto* start =
        static_cast<xcb_record_enable_context_reply_t*>(xcb_wait_for_reply(c, sequence, &error));
    const bool started = start && !error && start->category == recordStartOfData;
    std::free(start);
    std::free(error);
    if (!started || xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    m_recorder = c;
    m_recording = sequence;
    m_recordNotifier =
        std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    QObject::connect(m_recordNotifier.get(), &QSocketNotifier::activated, m_recordNotifier.get(),
                     [this] { readRecorded(); });
    return true;
}

void X11PointerWatch::readRecorded()
{
    bool warp = false;
    bool ended = false;
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    // Several warps read at once are one move.
    while (xcb_poll_for_reply(m_recorder, m_recording, &reply, &error)) {
        if (!reply) {
            // The recording ended: the context is gone or the server said no.
            std::free(error);
            ended = true;
            break;
        }
        warp = warp || static_cast<const xcb_record_enable_context_reply_t*>(reply)->category ==
                           recordFromClient;
        std::free(reply);
    }
    if (ended || xcb_connection_has_error(m_recorder)) {
        stopRecording();
        startLooking();
    }
    if (warp)
        warped();
}

void X11PointerWatch::stopRecording()
{
    m_recordNotifier.reset();
    if (m_recorder)
        xcb_disconnect(m_recorder);
    m_recorder = nullptr;
}

void X11PointerWatch::startLooking()
{
    // A connection of the thread's own, which selects no events: the watching one's events
    // are read on the main thread, and a reply awaited there by another thread would leave
    // them read but unseen.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return;
    }
    m_news = std::make_unique<QObject>();
    m_stopLooking = false;
    m_heard = false;
    m_looker = std::thread([this, c, root = m_root] {
        lookForWarps(c, root);
        xcb_disconnect(c);
    });
}

void X11PointerWatch::stopLooking()
{
    if (m_looker.joinable()) {
        {
            const std::lock_guard lock(m_lookLock);
            m_stopLooking = true;
        }
        m_lookWake.notify_all();
        m_looker.join();
    }
    m_news.reset();
}

void X11PointerWatch::lookForWarps(xcb_connection_t* c, std::uint32_t root)
{
    // A still pointer costs this thread a wake and a round trip a few times a second, and the
    // main thread nothing.
    const auto place = [c, root]() -> std::optional<QPoint> {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
        if (!reply)
            return std::nullopt;
        const QPoint at(reply->root_x, reply->root_y);
        std::free(reply);
        return at;
    };
    std::optional<QPoint> lookedAt = place();
    std::unique_lock lock(m_lookLock);
    while (!m_lookWake.wait_for(lock, std::chrono::milliseconds(warpLookMs),
                                [this] { return m_stopLooking; })) {
        lock.unlock();
        // A pointer that sends events is moving anyway: its place comes with them.
        const bool heard = m_heard.exchange(false);
        const std::optional<QPoint> at = place();
        if (at && at != lookedAt && !heard)
            QMetaObject::invokeMethod(
                m_news.get(), [this] { warped(); }, Qt::QueuedConnection);
        if (at)
            lookedAt = at;
        lock.lock();
    }
}

void X11PointerWatch::warped()
{
    m_state = ask();
    if (m_changed)
        m_changed();
}

} // namespace purrlot
