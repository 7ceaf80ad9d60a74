/*
 * Opens a display connection at construction, asks the server for the idle time at each call, and
 * closes the connection at destruction.
 */
#include "platform/x11/X11IdleTime.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace purrlot {

X11IdleTime::X11IdleTime() : m_display(XOpenDisplay(nullptr))
{
    int eventBase = 0;
    int errorBase = 0;
    m_extension = m_display && XScreenSaverQueryExtension(m_display, &eventBase, &errorBase);
}

X11IdleTime::~X11IdleTime()
{
    if (m_display)
        XCloseDisplay(m_display);
}

double X11IdleTime::secondsSinceLastInput() const
{
    if (!isAvailable())
        return 0;
    XScreenSaverInfo info{};
    if (!XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), &info))
        return 0;
    // The server counts in milliseconds: an idle of 1500 gives 1.5 seconds.
    return double(info.idle) / 1000.0;
}

} // namespace purrlot
