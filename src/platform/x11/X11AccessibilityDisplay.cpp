/*
 * Follows the XSETTINGS manager over its own X connection and turns its property into Options. The
 * constructor subscribes to the root window, then looks for a manager; afterwards the socket
 * notifier drives readEvents, which calls findManager for a new or lost manager and readSettings
 * for a changed property. Both end in apply, which announces only real differences. Each wait for
 * a reply can also pull events into xcb's queue, so the queue is drained again after such calls.
 */
#include "platform/x11/X11AccessibilityDisplay.h"

#include "platform/x11/XSettingsData.h"

#include <QByteArray>
#include <QSocketNotifier>
#include <cstdlib>
#include <xcb/xcb.h>

namespace purrlot {

namespace {

// Far more than any desktop publishes; a larger property is read no further.
constexpr std::uint32_t mostWords = 64 * 1024;

std::uint32_t intern(xcb_connection_t* c, const QByteArray& name)
{
    // The 0 has the server create a missing atom, so the names are known even before a manager has
    // started.
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(name.size()), name.constData()), nullptr);
    const std::uint32_t atom = reply ? reply->atom : std::uint32_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

} // namespace

X11AccessibilityDisplay::X11AccessibilityDisplay(const QByteArray& display, QObject* parent)
    : QObject(parent)
{
    int screenNumber = 0;
    m_c = xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // xcb_connect returns an object even on failure, and that too must be given to xcb_disconnect.
    // With m_c null the options keep their defaults.
    if (xcb_connection_has_error(m_c)) {
        xcb_disconnect(m_c);
        m_c = nullptr;
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_c));
    // Steps to the screen the display name chose; the selection's name carries the same number.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(m_c);
        m_c = nullptr;
        return;
    }
    m_root = screens.data->root;
    m_selection = intern(m_c, "_XSETTINGS_S" + QByteArray::number(screenNumber));
    m_settingsAtom = intern(m_c, "_XSETTINGS_SETTINGS");
    m_managerAtom = intern(m_c, "MANAGER");
    // A new manager announces itself to the root window's structure listeners.
    const std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // Asked for before findManager, so a manager that starts between the two steps is still
    // noticed.
    xcb_change_window_attributes(m_c, m_root, XCB_CW_EVENT_MASK, &rootMask);

    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_c),
                                                   QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this,
            &X11AccessibilityDisplay::readEvents);
    findManager();
    // Replies read above may have brought events with them.
    readEvents();
}

X11AccessibilityDisplay::~X11AccessibilityDisplay()
{
    // The notifier watches the connection's descriptor, so it must go before xcb_disconnect closes
    // it.
    m_notifier.reset();
    if (m_c)
        xcb_disconnect(m_c);
}

void X11AccessibilityDisplay::findManager()
{
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(m_c, xcb_get_selection_owner(m_c, m_selection), nullptr);
    m_manager = owner ? owner->owner : 0;
    std::free(owner);
    if (m_manager) {
        // Its settings' changes and its end. Should it be gone already, the request fails
        // quietly and its settings read as none; the next manager announces itself.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_void_cookie_t watched =
            xcb_change_window_attributes_checked(m_c, m_manager, XCB_CW_EVENT_MASK, &mask);
        // The checked request hands its error over here instead of leaving it in the event queue.
        // Watching comes before reading, so a change made after the read raises an event.
        if (xcb_generic_error_t* error = xcb_request_check(m_c, watched)) {
            std::free(error);
            m_manager = 0;
        }
    }
    readSettings();
}

void X11AccessibilityDisplay::readSettings()
{
    if (!m_manager) {
        apply({});
        return;
    }
    // The length counts 32-bit words, so 65536 of them allow 262144 bytes.
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_c,
        xcb_get_property(m_c, 0, m_manager, m_settingsAtom, m_settingsAtom, 0, mostWords),
        nullptr);
    Options found;
    // A missing property is answered with format 0, which leaves the options at their defaults.
    if (reply && reply->format == 8) {
        const int length = xcb_get_property_value_length(reply);
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
        // The view points into the reply, so parsing has to finish before the reply is freed.
        found = XSettingsData::options(XSettingsData::parse(QByteArrayView(bytes, length)));
    }
    std::free(reply);
    apply(found);
}

void X11AccessibilityDisplay::apply(Options options)
{
    if (options == m_options)
        return;
    m_options = options;
    announceChange();
}

void X11AccessibilityDisplay::readEvents()
{
    if (!m_c)
        return;
    bool again = false;
    bool reread = false;
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_c)) {
        // The top bit marks events sent by another client, as MANAGER messages are; without the
        // mask they would match no case.
        switch (event->response_type & 0x7f) {
        case XCB_CLIENT_MESSAGE: {
            const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            // A MANAGER message carries the claimed selection in its second word; managers of
            // other selections are ignored.
            if (message->window == m_root && message->type == m_managerAtom &&
                message->format == 32 && message->data.data32[1] == m_selection)
                again = true;
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto* change = reinterpret_cast<xcb_property_notify_event_t*>(event);
            if (change->window == m_manager && change->atom == m_settingsAtom)
                reread = true;
            break;
        }
        case XCB_DESTROY_NOTIFY: {
            const auto* gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event);
            if (gone->window == m_manager)
                again = true;
            break;
        }
        default:
            break;
        }
        std::free(event);
    }
    if (xcb_connection_has_error(m_c)) {
        // The server went away: nothing more will be said.
        m_notifier.reset();
        m_manager = 0;
        apply({});
        return;
    }
    // findManager reads the settings itself, so it covers a pending reread. However many events
    // were queued, one pass does the work once.
    if (again)
        findManager();
    else if (reread)
        readSettings();
    // Replies waited for above may have queued further events.
    if (again || reread)
        readEvents();
}

} // namespace purrlot
