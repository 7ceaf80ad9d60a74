#include "platform/x11/X11Window.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <unistd.h>
#include <vector>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace purrlot::X11Window {

xcb_connection_t* connection()
{
    // Asked of each application once: Qt looks its native interface up anew at every call,
    // and the cats ask for the connection many times a frame. The connection lives as long
    // as the application; the guard forgets it with the application.
    static QPointer<QGuiApplication> askedOf;
    static xcb_connection_t* known = nullptr;
    if (!qGuiApp)
        return nullptr;
    if (askedOf.data() != qGuiApp) {
        const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        known = x11 ? x11->connection() : nullptr;
        askedOf = qGuiApp;
    }
    return known;
}

xcb_connection_t* questions()
{
    // On Qt's connection each answer would be read by Qt's reader thread, which then wakes
    // this one: two threads woken for every question, many times a second while cats follow
    // the pointer.
    static QPointer<QGuiApplication> openedFor;
    static xcb_connection_t* own = nullptr;
    xcb_connection_t* qt = connection();
    if (!qt)
        return nullptr;
    if (openedFor.data() != qGuiApp) {
        if (own)
            xcb_disconnect(own);
        own = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(own)) {
            xcb_disconnect(own);
            own = nullptr;
        }
        openedFor = qGuiApp;
    }
    return own ? own : qt;
}

std::uint32_t rootWindow(xcb_connection_t* c)
{
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    return it.rem ? it.data->root : XCB_NONE;
}

std::uint32_t atomNamed(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    return atom;
}

namespace {

std::vector<xcb_atom_t> states(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property)
{
    std::vector<xcb_atom_t> result;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr);
    if (!reply)
        return result;
    if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        result.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return result;
}

// Asks the window manager for a change of `window`, as EWMH and ICCCM want it: a client
// message to the root window.
void askWindowManager(xcb_connection_t* c, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                      std::initializer_list<uint32_t> data)
{
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::size_t i = 0;
    for (uint32_t value : data)
        event.data.data32[i++] = value;
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

bool hasCompositor()
{
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    int screen = 0;
    if (const char* display = std::getenv("DISPLAY")) {
        const char* dot = std::strrchr(display, '.');
        const char* colon = std::strrchr(display, ':');
        if (dot && colon && dot > colon)
            screen = std::atoi(dot + 1);
    }
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t selection = atomNamed(c, name.constData());
    if (selection == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    if (!reply)
        return false;
    const bool owned = reply->owner != XCB_NONE;
    std::free(reply);
    return owned;
}

bool setState(QWindow* window, const char* atomName, bool on)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    const auto id = xcb_window_t(window->winId());
    const xcb_atom_t property = atomNamed(c, "_NET_WM_STATE");
    const xcb_atom_t atom = atomNamed(c, atomName);
    if (property == XCB_ATOM_NONE || atom == XCB_ATOM_NONE)
        return false;
    if (window->isVisible()) {
        // A mapped window's state belongs to the window manager: ask it.
        const xcb_window_t root = rootWindow(c);
        if (root == XCB_NONE)
            return false;
        // _NET_WM_STATE_ADD or _REMOVE, the atom, none, from a normal application.
        askWindowManager(c, root, id, property, {on ? 1u : 0u, atom, 0, 1});
    } else {
        std::vector<xcb_atom_t> current = states(c, id, property);
        std::erase(current, atom);
        if (on)
            current.push_back(atom);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_ATOM, 32,
                            uint32_t(current.size()), current.data());
    }
    xcb_flush(c);
    return true;
}

std::optional<QPoint> placeOnScreen(QWindow* window)
{
    xcb_connection_t* c = connection();
    if (!c || !window || !window->handle())
        return std::nullopt;
    const xcb_window_t root = rootWindow(c);
    if (root == XCB_NONE)
        return std::nullopt;
    // Asked of the server: the window manager's frame may have moved it since Qt last heard.
    xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, xcb_window_t(window->winId()), root, 0, 0), nullptr);
    if (!reply)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatio();
    const QPoint place = (QPointF(reply->dst_x, reply->dst_y) / ratio).toPoint();
    std::free(reply);
    return place;
}

bool setOnAllDesktops(QWindow* window, bool on)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    const xcb_window_t root = rootWindow(c);
    const xcb_atom_t property = atomNamed(c, "_NET_WM_DESKTOP");
    if (root == XCB_NONE || property == XCB_ATOM_NONE)
        return false;
    uint32_t desktop = 0xFFFFFFFF;
    if (!on) {
        desktop = 0;
        const xcb_atom_t current = atomNamed(c, "_NET_CURRENT_DESKTOP");
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, root, current, XCB_ATOM_CARDINAL, 0, 1), nullptr);
        if (reply) {
            if (reply->format == 32 && xcb_get_property_value_length(reply) == 4)
                desktop = *static_cast<const uint32_t*>(xcb_get_property_value(reply));
            std::free(reply);
        }
    }
    const auto id = xcb_window_t(window->winId());
    if (window->isVisible()) {
        askWindowManager(c, root, id, property, {desktop, 1}); // from an application
    } else {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, XCB_ATOM_CARDINAL, 32, 1,
                            &desktop);
    }
    xcb_flush(c);
    return true;
}

bool minimiseOthers()
{
    xcb_connection_t* c = connection();
    const xcb_window_t root = c ? rootWindow(c) : xcb_window_t(XCB_NONE);
    if (root == XCB_NONE)
        return false;
    const xcb_atom_t clientList = atomNamed(c, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = atomNamed(c, "_NET_WM_PID");
    const xcb_atom_t changeState = atomNamed(c, "WM_CHANGE_STATE");
    if (clientList == XCB_ATOM_NONE || changeState == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list)
        return false;
    std::vector<xcb_window_t> windows;
    if (list->format == 32) {
        const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        windows.assign(data, data + xcb_get_property_value_length(list) / 4);
    }
    std::free(list);
    // Every owner is asked for before the first answer is read: one round trip, not one each.
    std::vector<xcb_get_property_cookie_t> pids;
    pids.reserve(windows.size());
    for (xcb_window_t window : windows)
        pids.push_back(xcb_get_property(c, 0, window, pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    const auto ourPid = uint32_t(getpid());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        xcb_get_property_reply_t* pid = xcb_get_property_reply(c, pids[i], nullptr);
        bool ours = false;
        if (pid) {
            ours = pid->format == 32 && xcb_get_property_value_length(pid) == 4 &&
                   *static_cast<const uint32_t*>(xcb_get_property_value(pid)) == ourPid;
            std::free(pid);
        }
        if (ours)
            continue;
        // ICCCM: a client asks to be iconified with WM_CHANGE_STATE IconicState (3).
        askWindowManager(c, root, windows[i], changeState, {3});
    }
    xcb_flush(c);
    return true;
}

namespace {

bool cut(QWindow* window, const std::vector<QRect>& rects, xcb_shape_kind_t kind)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present)
        return false;
    const qreal ratio = window->devicePixelRatio();
    // Kept from call to call: a window following cats is cut at every frame.
    thread_local std::vector<xcb_rectangle_t> pixels;
    pixels.clear();
    pixels.reserve(rects.size());
    for (const QRect& rect : rects) {
        // A cat's shape runs to hundreds of rectangles, sent at each of its frames.
        const QRect r = ratio == 1 ? rect
                                   : QRectF(rect.x() * ratio, rect.y() * ratio,
                                            rect.width() * ratio, rect.height() * ratio)
                                         .toAlignedRect();
        if (r.isEmpty())
            continue;
        pixels.push_back({std::int16_t(std::clamp(r.x(), -32768, 32767)),
                          std::int16_t(std::clamp(r.y(), -32768, 32767)),
                          std::uint16_t(std::min(r.width(), 65535)),
                          std::uint16_t(std::min(r.height(), 65535))});
    }
    // The server makes one region of them, however they lie.
    xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, kind, XCB_CLIP_ORDERING_UNSORTED,
                         xcb_window_t(window->winId()), 0, 0, std::uint32_t(pixels.size()),
                         pixels.data());
    return true;
}

} // namespace

bool setInputShape(QWindow* window, const std::vector<QRect>& rects)
{
    // Unflushed: the pixels of the frame that changed it, or Qt before the event loop waits,
    // take it along, still ahead of any click the program could hear.
    return cut(window, rects, XCB_SHAPE_SK_INPUT);
}

bool setShape(QWindow* window, const std::vector<QRect>& rects)
{
    // Unflushed: the pixels put next, or Qt at the end of the event loop's turn, take it
    // along in the same write.
    return cut(window, rects, XCB_SHAPE_SK_BOUNDING);
}

namespace {

// The children of a window, bottom to top as X stacks them.
std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t window)
{
    std::vector<xcb_window_t> result;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    if (!tree)
        return result;
    const xcb_window_t* list = xcb_query_tree_children(tree);
    result.assign(list, list + xcb_query_tree_children_length(tree));
    std::free(tree);
    return result;
}

// What the stacking questions need of a top-level window.
struct Shown {
    xcb_window_t window = XCB_NONE;
    bool viewable = false;
    bool overrideRedirect = false;
    bool inputOnly = false;
    QRect frame; // device pixels, border included
};

std::vector<Shown> shownChildren(xcb_connection_t* c, xcb_window_t root, bool geometry)
{
    const std::vector<xcb_window_t> windows = children(c, root);
    std::vector<xcb_get_window_attributes_cookie_t> attributes;
    std::vector<xcb_get_geometry_cookie_t> geometries;
    attributes.reserve(windows.size());
    for (xcb_window_t w : windows) {
        attributes.push_back(xcb_get_window_attributes(c, w));
        if (geometry)
            geometries.push_back(xcb_get_geometry(c, w));
    }
    std::vector<Shown> result(windows.size());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        result[i].window = windows[i];
        if (xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(c, attributes[i], nullptr)) {
            result[i].viewable = a->map_state == XCB_MAP_STATE_VIEWABLE;
            result[i].overrideRedirect = a->override_redirect != 0;
            result[i].inputOnly = a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
            std::free(a);
        }
        if (!geometry)
            continue;
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, geometries[i], nullptr)) {
            result[i].frame =
                QRect(g->x, g->y, g->width + 2 * g->border_width, g->height + 2 * g->border_width);
            std::free(g);
        } else {
            result[i].viewable = false; // gone meanwhile
        }
    }
    return result;
}

// A window this connection made: X gives each client its own range of ids.
bool madeByUs(xcb_connection_t* c, xcb_window_t window)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    return (window & ~setup->resource_id_mask) == setup->resource_id_base;
}

} // namespace

namespace {

// The child of the root that holds the window: the window itself, or the window manager's
// frame around it. None when the window is gone.
xcb_window_t topLevelOf(xcb_connection_t* c, xcb_window_t root, xcb_window_t window)
{
    // A frame nests a managed window a few levels deep at most; the bound keeps a hostile tree
    // from holding us.
    for (int depth = 0; depth < 16 && window != XCB_NONE; ++depth) {
        xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!reply)
            return XCB_NONE;
        const xcb_window_t parent = reply->parent;
        std::free(reply);
        if (parent == root)
            return window;
        window = parent;
    }
    return XCB_NONE;
}

} // namespace

bool stackUnderPopups(QWindow* window, const std::vector<QWindow*>& over)
{
    xcb_connection_t* c = connection();
    if (!c || !window)
        return false;
    const xcb_window_t root = rootWindow(c);
    if (root == XCB_NONE)
        return false;
    const auto own = xcb_window_t(window->winId());
    const std::vector<Shown> shown = shownChildren(c, root, false);
    // The pop-ups are the shown override-redirect windows above the topmost managed window.
    std::size_t from = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].viewable && !shown[i].overrideRedirect && !shown[i].inputOnly)
            from = i + 1;
    }
    std::size_t lowest = shown.size();
    for (std::size_t i = from; i < shown.size(); ++i) {
        if (shown[i].window != own && shown[i].viewable && shown[i].overrideRedirect &&
            !shown[i].inputOnly) {
            lowest = i;
            break;
        }
    }
    for (QWindow* above : over) {
        if (!above || !above->isVisible() || above == window)
            continue;
        const xcb_window_t top = topLevelOf(c, root, xcb_window_t(above->winId()));
        for (std::size_t i = 0; i < lowest; ++i) {
            if (shown[i].window == top && shown[i].viewable) {
                lowest = i;
                break;
            }
        }
    }
    const xcb_window_t lowestPopup = lowest < shown.size() ? shown[lowest].window : XCB_NONE;
    if (lowestPopup != XCB_NONE) {
        const std::uint32_t values[] = {lowestPopup, XCB_STACK_MODE_BELOW};
        xcb_configure_window(c, own, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                             values);
    } else {
        const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, own, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    xcb_flush(c);
    return true;
}

bool frontIsOurs(QPoint at)
{
    xcb_connection_t* c = connection();
    if (!c)
        return true;
    const xcb_window_t root = rootWindow(c);
    if (root == XCB_NONE)
        return true;
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    const QPoint pixel = (QPointF(at) * ratio).toPoint();
    const std::vector<Shown> shown = shownChildren(c, root, true);
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        if (!it->viewable || it->inputOnly || !it->frame.contains(pixel))
            continue;
        if (madeByUs(c, it->window))
            return true;
        // A window manager's frame: ours when it holds one of our windows.
        if (it->overrideRedirect)
            return false;
        for (xcb_window_t child : children(c, it->window)) {
            if (madeByUs(c, child))
                return true;
            for (xcb_window_t grandchild : children(c, child)) {
                if (madeByUs(c, grandchild))
                    return true;
            }
        }
        return false;
    }
    return true;
}

} // namespace purrlot::X11Window
