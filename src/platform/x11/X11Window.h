#pragma once

#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>
#include <vector>

class QWindow;
struct xcb_connection_t;

namespace purrlot {

// The few X11 window-manager conversations the program's windows and its key grab need, on the
// connection Qt already has: X11OwnWindow's and X11HotKeyGrab's. Everywhere but on X11 (the
// offscreen platform of the tests) they do nothing and answer false.
namespace X11Window {

// Qt's own connection to the X server; none on any other platform.
xcb_connection_t* connection();
// A connection of the main thread's own to the same server, for questions it waits on the
// answer to and whose answer any connection gives alike (where the pointer is, how the
// windows stack): it selects no events, and no other thread reads it. Qt's own when no other
// can be opened; none where Qt has none. Main thread only.
xcb_connection_t* questions();
// The root window of the connection's first screen; XCB_NONE (0) when it has none.
std::uint32_t rootWindow(xcb_connection_t* c);
// The server's atom for the name; XCB_ATOM_NONE (0) when it does not answer.
std::uint32_t atomNamed(xcb_connection_t* c, const char* name);

// A compositing manager owns the _NET_WM_CM_S<screen> selection; without one, translucent
// pixels come out black.
bool hasCompositor();

// Adds or removes one _NET_WM_STATE atom ("_NET_WM_STATE_ABOVE", "_NET_WM_STATE_STICKY") on
// the window's handle: asks the window manager when the window is mapped, writes the property
// for it to read at map time otherwise. Never recreates the window.
bool setState(QWindow* window, const char* atom, bool on);

// Where the window's top-left corner stands on the screen as the server has it now, in Qt's
// global logical pixels; none without X or once the window is gone.
std::optional<QPoint> placeOnScreen(QWindow* window);

// Puts the window on every desktop (_NET_WM_DESKTOP 0xFFFFFFFF) or back on the current one.
// Window managers that do not keep the sticky state themselves (openbox) go by this.
bool setOnAllDesktops(QWindow* window, bool on);

// Asks the window manager to minimise every client window that is not this process's
// ("Hide Others"). False when there is no X connection or no client list.
bool minimiseOthers();

// Sets the part of the window that takes the pointer (its input shape, from the SHAPE
// extension) to the rectangles, in the window's logical pixels; none lets every click
// through. The window keeps its handle. It goes out with the connection's next flush. False
// without X or without the extension.
bool setInputShape(QWindow* window, const std::vector<QRect>& rects);
// Cuts the window to the rectangles (its bounding shape), in the window's logical pixels;
// they may overlap, and none shows nothing. It goes out with the connection's next flush.
// False without X or without the extension.
bool setShape(QWindow* window, const std::vector<QRect>& rects);

// Stacks the override-redirect window above every managed window (other programs' and ours)
// but below the menus, tooltips, notifications and pop-ups shown now: the override-redirect
// windows, ours included, that stand above the topmost managed one. It stays below the shown
// windows of `over` too (ours, managed, meant to stand above it). False without X.
bool stackUnderPopups(QWindow* window, const std::vector<QWindow*>& over = {});

// Whether the frontmost shown window at a point of Qt's global logical pixels is one of this
// program's (a window this connection made, or a window manager's frame around one), or no
// window at all. Override-redirect windows count, as X stacks them. True without X.
bool frontIsOurs(QPoint at);

} // namespace X11Window

} // namespace purrlot
