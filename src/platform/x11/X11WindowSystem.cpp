/*
 * Answers questions about the desktop's windows by reading window manager properties, and asks for
 * changes by sending client messages to the root window. The constructor opens the connection,
 * finds the root window and resolves the atoms that the other methods look up by index. Lists and
 * single numbers are read through cardinals(), which turns a failed read into an empty list, so
 * its callers check only sizes and contents. Raising, restoring and activating a window all end in
 * requestActivation().
 */
#include "platform/x11/X11WindowSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace purrlot {

namespace {

// Properties longer than this (in 32-bit units) are not ours to read in full: a title of
// 16 KiB is plenty, and a list of windows beyond 64 Ki entries is not a desktop.
constexpr std::uint32_t maxLength = 65536;

// xcb hands out replies allocated with malloc that the caller must free, so a plain unique_ptr
// with delete would not do.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace

X11WindowSystem::X11WindowSystem(const QByteArray& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    // xcb_connect() returns an object even when it fails, and that object still has to be
    // disconnected. m_connection stays null then, which is what the other methods test for.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen the display name asks for: a name ending in :0.1 gives screenNumber 1
    // and one step. Running out of screens leaves rem at 0.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;

    // The order must match enum Atom, because a name's position here is its index in m_atoms.
    static const char* const names[atomCount] = {
        "_NET_CLIENT_LIST_STACKING",
        "_NET_CLIENT_LIST",
        "_NET_WM_PID",
        "_NET_WM_NAME",
        "UTF8_STRING",
        "_NET_WM_STATE",
        "_NET_WM_STATE_HIDDEN",
        "_NET_ACTIVE_WINDOW",
        "_NET_SUPPORTED",
        "COMPOUND_TEXT",
        "_NET_WM_DESKTOP",
        "_NET_CURRENT_DESKTOP",
    };
    // All requests go out before the first reply is awaited, so the twelve names cost about one
    // round trip instead of twelve.
    xcb_intern_atom_cookie_t cookies[atomCount];
    for (int i = 0; i < atomCount; ++i)
        cookies[i] =
            xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(names[i])), names[i]);
    for (int i = 0; i < atomCount; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
        m_atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
}

X11WindowSystem::~X11WindowSystem()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

// Reads a property whose items are 32 bits wide. A missing property, another type or format, a
// vanished window and a missing connection all give an empty list, so callers cannot tell these
// from a property that is really empty.
std::vector<std::uint32_t> X11WindowSystem::cardinals(std::uint32_t window, Atom property,
                                                      std::uint32_t type) const
{
    if (!m_connection)
        return {};
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        m_connection,
        xcb_get_property(m_connection, 0, window, m_atoms[property], type, 0, maxLength), nullptr));
    if (!reply || reply->type != type || reply->format != 32)
        return {};
    // The length is in bytes: 12 bytes hold 3 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + std::max(count, 0));
}

bool X11WindowSystem::isTrusted() const
{
    // True when the window manager lists _NET_ACTIVE_WINDOW among the hints it supports. Without a
    // connection the list is empty and the answer is false.
    const std::vector<std::uint32_t> atoms = cardinals(m_root, supported, XCB_ATOM_ATOM);
    return std::find(atoms.begin(), atoms.end(), m_atoms[activeWindowAtom]) != atoms.end();
}

std::vector<WindowSystem::Window> X11WindowSystem::managedWindows() const
{
    // Stacking order is bottom to top; we answer frontmost first.
    std::vector<std::uint32_t> list = cardinals(m_root, clientListStacking, XCB_ATOM_WINDOW);
    // The plain client list is the fallback for an absent or empty stacking list. It does not run
    // in stacking order, so it is handed on unreversed.
    if (list.empty())
        list = cardinals(m_root, clientList, XCB_ATOM_WINDOW);
    else
        std::reverse(list.begin(), list.end());
    return std::vector<Window>(list.begin(), list.end());
}

std::vector<WindowSystem::Window> X11WindowSystem::windows(std::int32_t pid) const
{
    std::vector<Window> owned;
    if (pid <= 0 || !m_connection)
        return owned;
    // All the questions go out before the first answer is read: one round trip, not one each.
    const std::vector<Window> managed = managedWindows();
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(managed.size());
    for (const Window window : managed)
        cookies.push_back(xcb_get_property(m_connection, 0, std::uint32_t(window), m_atoms[wmPid],
                                           XCB_ATOM_CARDINAL, 0, 1));
    // Answers are read in the order of the managed windows, so the result keeps their
    // front-to-back order, which activate() relies on. Each cookie's reply is collected, since
    // replies left unread would pile up in the connection.
    for (std::size_t i = 0; i < managed.size(); ++i) {
        const Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(m_connection, cookies[i], nullptr));
        // Exactly one 32-bit value is accepted. Windows that set no process id, or that closed
        // since the list was read, are passed over.
        if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
            xcb_get_property_value_length(reply.get()) != 4)
            continue;
        const auto* value = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        if (*value == std::uint32_t(pid))
            owned.push_back(managed[i]);
    }
    return owned;
}

std::optional<QString> X11WindowSystem::title(Window window) const
{
    if (!m_connection)
        return std::nullopt;
    // Takes a property of any type and returns the type with the bytes, because the type decides
    // how the text is decoded. The limit of 65536 / 16 = 4096 units of four bytes cuts a title at
    // 16 KiB. A missing property has format 0 and so gives nothing.
    const auto read = [&](xcb_atom_t property) -> std::optional<std::pair<xcb_atom_t, QByteArray>> {
        const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, std::uint32_t(window), property,
                             XCB_GET_PROPERTY_TYPE_ANY, 0, maxLength / 16),
            nullptr));
        if (!reply || reply->format != 8)
            return std::nullopt;
        return std::pair{reply->type,
                         QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                    xcb_get_property_value_length(reply.get()))};
    };
    if (const auto name = read(m_atoms[netWmName]); name && name->first == m_atoms[utf8String])
        return QString::fromUtf8(name->second);
    const auto name = read(XCB_ATOM_WM_NAME);
    if (!name)
        return std::nullopt;
    if (name->first == m_atoms[utf8String])
        return QString::fromUtf8(name->second);
    // Compound text without escape sequences is plain Latin-1; with them it would need a
    // converter of its own, and such titles are rare enough to go unread.
    if (name->first == XCB_ATOM_STRING ||
        (name->first == m_atoms[compoundText] && !name->second.contains('\x1b')))
        return QString::fromLatin1(name->second);
    return std::nullopt;
}

bool X11WindowSystem::isMinimised(Window window) const
{
    const std::vector<std::uint32_t> state =
        cardinals(std::uint32_t(window), wmState, XCB_ATOM_ATOM);
    // A window without the property, or one already gone, counts as not minimised.
    return std::find(state.begin(), state.end(), m_atoms[wmStateHidden]) != state.end();
}

// The window argument is what the message is about, not where it goes: it is sent to the root
// window with the substructure masks, which is where a window manager listens. The connection must
// exist, and the caller flushes.
void X11WindowSystem::send(std::uint32_t window, Atom type, std::uint32_t first,
                           std::uint32_t second, std::uint32_t third)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_atoms[type];
    event.data.data32[0] = first;
    event.data.data32[1] = second;
    event.data.data32[2] = third;
    xcb_send_event(m_connection, 0, m_root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void X11WindowSystem::requestActivation(std::uint32_t window)
{
    if (!m_connection)
        return;
    // Window managers that keep focus on the current desktop (openbox among them) only mark a
    // window elsewhere as wanting attention; going to its desktop first is what a pager does.
    const std::vector<std::uint32_t> desktop = cardinals(window, wmDesktop, XCB_ATOM_CARDINAL);
    const std::vector<std::uint32_t> current =
        cardinals(m_root, currentDesktop, XCB_ATOM_CARDINAL);
    constexpr std::uint32_t everyDesktop = 0xFFFFFFFF;
    // With the window on desktop 2 and desktop 0 showing, this first asks for desktop 2. A window
    // on every desktop, or one that reports none, causes no switch; an unreadable current desktop
    // does.
    if (desktop.size() == 1 && desktop[0] != everyDesktop &&
        (current.size() != 1 || current[0] != desktop[0]))
        send(m_root, currentDesktop, desktop[0], XCB_CURRENT_TIME, 0);
    const std::optional<Window> active = activeWindow();
    // The request comes from a pager, acting for the user.
    send(window, activeWindowAtom, 2, XCB_CURRENT_TIME, active ? std::uint32_t(*active) : 0);
    // xcb buffers requests, so without the flush the messages could sit unsent until something
    // else used the connection.
    xcb_flush(m_connection);
}

void X11WindowSystem::unminimise(Window window)
{
    // Window managers restore an iconified window when it is activated.
    requestActivation(std::uint32_t(window));
}

void X11WindowSystem::raise(Window window)
{
    requestActivation(std::uint32_t(window));
}

bool X11WindowSystem::activate(std::int32_t pid)
{
    const std::vector<Window> owned = windows(pid);
    if (owned.empty())
        return false;
    // The first window is the frontmost one when the stacking list was available. Returning true
    // means only that the request was sent; the window manager may still decline it.
    requestActivation(std::uint32_t(owned.front()));
    return true;
}

std::optional<WindowSystem::Window> X11WindowSystem::activeWindow() const
{
    const std::vector<std::uint32_t> active = cardinals(m_root, activeWindowAtom, XCB_ATOM_WINDOW);
    if (active.size() != 1 || active[0] == XCB_WINDOW_NONE)
        return std::nullopt;
    return active[0];
}

std::optional<std::int32_t> X11WindowSystem::activeProcess() const
{
    const std::optional<Window> active = activeWindow();
    if (!active)
        return std::nullopt;
    const std::vector<std::uint32_t> owner =
        cardinals(std::uint32_t(*active), wmPid, XCB_ATOM_CARDINAL);
    // Zero is no process, and a value above 2147483647 would turn negative as a signed id.
    if (owner.size() != 1 || owner[0] == 0 || owner[0] > std::uint32_t(INT32_MAX))
        return std::nullopt;
    return std::int32_t(owner[0]);
}

} // namespace purrlot
