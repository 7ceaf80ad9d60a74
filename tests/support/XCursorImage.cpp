/*
 * Opens a display connection of its own for each call, reads the pointer's picture through XFixes,
 * and releases both before it returns.
 */
#include "support/XCursorImage.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace purrlot::test {

QSize cursorSize()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return {};
    QSize size;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        size = QSize(image->width, image->height);
        XFree(image);
    }
    XCloseDisplay(display);
    return size;
}

} // namespace purrlot::test
