/*
 * Tests the display by opening a connection and closing it at once, unless the environment steers
 * Qt to another platform.
 */
#include "platform/x11/X11DisplayCheck.h"

#include <QtGlobal>
#include <xcb/xcb.h>

namespace purrlot::X11DisplayCheck {

std::optional<QString> problem()
{
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // An unset platform counts as X; "wayland" ends the check here.
    if (!platform.isEmpty() && !platform.startsWith(QStringLiteral("xcb")))
        return std::nullopt;
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        return QStringLiteral("no X display: DISPLAY is not set");
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool failed = xcb_connection_has_error(connection) != 0;
    // A failed connection must be released too, after its error is read.
    xcb_disconnect(connection);
    if (failed)
        return QStringLiteral("cannot connect to the X display \"%1\"").arg(display);
    return std::nullopt;
}

} // namespace purrlot::X11DisplayCheck
