#include "platform/x11/X11DesktopWindows.h"

#include "platform/x11/X11Window.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <xcb/xcb.h>

namespace purrlot {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Longer lists than this are not a desktop.
constexpr std::uint32_t maxLength = 65536;

enum Atom {
    stackingList,
    frameExtents,
    windowType,
    wmState,
    netState,
    stateHidden,
    wmDesktop,
    currentDesktop,
    wmPid,
    typeDesktop,
    typeDock,
    typeMenu,
    typeDropdown,
    typePopup,
    typeTooltip,
    typeNotification,
    atomCount
};

const char* const names[atomCount] = {
    "_NET_CLIENT_LIST_STACKING",
    "_NET_FRAME_EXTENTS",
    "_NET_WM_WINDOW_TYPE",
    "WM_STATE",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_DESKTOP",
    "_NET_CURRENT_DESKTOP",
    "_NET_WM_PID",
    "_NET_WM_WINDOW_TYPE_DESKTOP",
    "_NET_WM_WINDOW_TYPE_DOCK",
    "_NET_WM_WINDOW_TYPE_MENU",
    "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU",
    "_NET_WM_WINDOW_TYPE_POPUP_MENU",
    "_NET_WM_WINDOW_TYPE_TOOLTIP",
    "_NET_WM_WINDOW_TYPE_NOTIFICATION",
};

// A property's 32-bit values, empty when it is missing or of another kind.
std::vector<std::uint32_t> values(xcb_connection_t* c, xcb_get_property_cookie_t cookie)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    if (!reply || reply->format != 32)
        return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

xcb_get_property_cookie_t ask(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property,
                              std::uint32_t length = 64)
{
    return xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, length);
}

// The atoms, asked once a connection: the cats ask for the stacking several times a second
// as they follow the pointer, and each question to the server costs a wake on both sides.
// They are made when missing, so that none stays unknown; a name nobody uses matches nothing.
const xcb_atom_t* atomsOf(xcb_connection_t* c)
{
    static xcb_connection_t* asked = nullptr;
    static xcb_atom_t atoms[atomCount] = {};
    if (asked == c)
        return atoms;
    xcb_intern_atom_cookie_t cookies[atomCount];
    for (int i = 0; i < atomCount; ++i)
        cookies[i] = xcb_intern_atom(c, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    bool all = true;
    for (int i = 0; i < atomCount; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        all = all && atoms[i] != XCB_ATOM_NONE;
    }
    asked = all ? c : nullptr;
    return atoms;
}

// The questions about one window, asked and not yet answered.
struct Asked {
    xcb_window_t window;
    xcb_get_property_cookie_t type, wm, net, desktop, extents, pid;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t place;
};

Asked askAbout(xcb_connection_t* c, xcb_window_t root, xcb_window_t w, const xcb_atom_t* atoms)
{
    return {w,
            ask(c, w, atoms[windowType]),
            ask(c, w, atoms[wmState], 2),
            ask(c, w, atoms[netState]),
            ask(c, w, atoms[wmDesktop], 1),
            ask(c, w, atoms[frameExtents], 4),
            ask(c, w, atoms[wmPid], 1),
            xcb_get_geometry(c, w),
            xcb_translate_coordinates(c, w, root, 0, 0)};
}

// Answers nobody will read are dropped as they come, instead of being kept by the connection.
void discard(xcb_connection_t* c, const Asked& a)
{
    for (const unsigned sequence :
         {a.type.sequence, a.wm.sequence, a.net.sequence, a.desktop.sequence, a.extents.sequence,
          a.pid.sequence, a.geometry.sequence, a.place.sequence})
        xcb_discard_reply(c, sequence);
}

} // namespace

std::vector<DesktopWindows::Window> X11DesktopWindows::stacking() const
{
    // Asked on a connection of this thread's own: on Qt's, Qt's reader thread would read the
    // answers and wake this one.
    xcb_connection_t* c = X11Window::questions();
    const xcb_window_t root = c ? X11Window::rootWindow(c) : xcb_window_t(XCB_NONE);
    if (root == XCB_NONE)
        return {};
    const xcb_atom_t* atoms = atomsOf(c);
    if (atoms[stackingList] == XCB_ATOM_NONE)
        return {};
    const xcb_get_property_cookie_t listCookie = ask(c, root, atoms[stackingList], maxLength);
    const xcb_get_property_cookie_t currentCookie = ask(c, root, atoms[currentDesktop], 1);
    // The windows of the last list are asked about along with the list: it seldom changes
    // from one pass to the next, and a second round trip costs a wake of this thread and of
    // Qt's reader. The answers are as fresh as the list's.
    std::vector<Asked> early;
    early.reserve(m_listed.size());
    for (const xcb_window_t w : m_listed)
        early.push_back(askAbout(c, root, w, atoms));
    std::sort(early.begin(), early.end(),
              [](const Asked& a, const Asked& b) { return a.window < b.window; });
    const std::vector<std::uint32_t> list = values(c, listCookie);
    const std::vector<std::uint32_t> current = values(c, currentCookie);
    m_listed.assign(list.begin(), list.end());

    // Every question about every window goes out before the first answer is read.
    std::vector<bool> used(early.size());
    std::vector<Asked> asked;
    asked.reserve(list.size());
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const xcb_window_t w = *it;
        const auto found =
            std::lower_bound(early.begin(), early.end(), w,
                             [](const Asked& a, xcb_window_t window) { return a.window < window; });
        const auto i = std::size_t(found - early.begin());
        if (found != early.end() && found->window == w && !used[i]) {
            used[i] = true;
            asked.push_back(*found);
        } else {
            asked.push_back(askAbout(c, root, w, atoms));
        }
    }
    for (std::size_t i = 0; i < early.size(); ++i) {
        if (!used[i])
            discard(c, early[i]);
    }
    const qreal ratio = qGuiApp ? qGuiApp->devicePixelRatio() : 1;
    const auto ourPid = std::uint32_t(getpid());
    std::vector<Window> result;
    for (const Asked& a : asked) {
        const std::vector<std::uint32_t> types = values(c, a.type);
        const std::vector<std::uint32_t> wm = values(c, a.wm);
        const std::vector<std::uint32_t> states = values(c, a.net);
        const std::vector<std::uint32_t> desktop = values(c, a.desktop);
        const std::vector<std::uint32_t> extents = values(c, a.extents);
        const std::vector<std::uint32_t> pid = values(c, a.pid);
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, a.geometry, nullptr));
        const Reply<xcb_translate_coordinates_reply_t> place(
            xcb_translate_coordinates_reply(c, a.place, nullptr));
        if (!geometry || !place)
            continue;
        const bool skippedType = std::any_of(types.begin(), types.end(), [&](std::uint32_t t) {
            for (Atom kind : {typeDesktop, typeDock, typeMenu, typeDropdown, typePopup, typeTooltip,
                              typeNotification}) {
                if (t == atoms[kind] && t != XCB_ATOM_NONE)
                    return true;
            }
            return false;
        });
        const bool iconic = !wm.empty() && wm[0] == 3; // IconicState
        const bool hidden =
            atoms[stateHidden] != XCB_ATOM_NONE &&
            std::find(states.begin(), states.end(), atoms[stateHidden]) != states.end();
        const bool elsewhere = !desktop.empty() && !current.empty() && desktop[0] != 0xFFFFFFFF &&
                               desktop[0] != current[0];
        if (skippedType || iconic || hidden || elsewhere)
            continue;
        QRect frame(place->dst_x, place->dst_y, geometry->width, geometry->height);
        if (extents.size() == 4)
            frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
        if (frame.isEmpty())
            continue;
        frame = QRectF(frame.x() / ratio, frame.y() / ratio, frame.width() / ratio,
                       frame.height() / ratio)
                    .toAlignedRect();
        result.push_back({frame, pid.size() == 1 && pid[0] == ourPid, a.window});
    }
    return result;
}

} // namespace purrlot
