/*
 * Tells a callback whether one window is wholly hidden behind others, using the X server's
 * visibility events on Qt's connection. watch() stores the window and callback, widens the
 * window's event mask and installs a single application-wide event filter. From then on
 * nativeEventFilter() picks out the matching events and calls back with true or false.
 */
#include "platform/x11/X11WindowCover.h"

#include "platform/x11/X11Window.h"

#include <QCoreApplication>
#include <cstdlib>
#include <xcb/xcb.h>

namespace purrlot {

X11WindowCover::~X11WindowCover()
{
    if (m_filtering && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

void X11WindowCover::watch(QWindow* window, std::function<void(bool)> changed)
{
    m_changed = std::move(changed);
    // Cleared before the checks: a call that returns early ends the earlier watch, and the filter
    // then lets every event pass.
    m_window = 0;
    xcb_connection_t* c = X11Window::connection();
    if (!m_changed || !window || !c)
        return;
    const auto id = xcb_window_t(window->winId());
    // Qt's own selection stays: the visibility bit is added to it.
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!attributes)
        return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    std::free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
    m_window = id;
    if (!m_filtering && QCoreApplication::instance()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
        m_filtering = true;
    }
}

bool X11WindowCover::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!m_window || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client; masking it leaves the bare event code.
    if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
        return false;
    const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
    if (visibility->window != m_window || !m_changed)
        return false;
    // Copied first: the call may watch anew, replacing the function it runs in.
    const auto changed = m_changed;
    // A partly obscured window counts as uncovered.
    changed(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
    return false;
}

} // namespace purrlot
