#pragma once

// Include last: Xlib's macros (None, Bool, Status) clash with Qt's and GoogleTest's names.
#include <X11/Xlib.h>
#include <algorithm>
#include <chrono>
#include <poll.h>

namespace purrlot::test {

// Waits until the program that owns `window` has handled every X event sent to it before, as
// a window manager learns that a program still answers: it pings the window, and the program
// answers on the root window once its event loop reaches the ping. Qt answers as it reads the
// ping, before it hands what it read with it to its widgets, and hands that over before it
// reads again: the second ping's answer comes once the widgets have had what came before the
// first. Gives false when `milliseconds` pass first, or without a display.
inline bool programCaughtUp(unsigned long window, int milliseconds = 60000)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    // A window gone meanwhile is no answer, not the end of the test: Xlib's own handler exits.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const Window root = DefaultRootWindow(display);
    // Qt answers to those who watch the root window's own structure.
    XSelectInput(display, root, StructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool answered = true;
    for (long round = 1; round <= 2 && answered; ++round) {
        // The stamp tells this ping's answer from any other.
        const long stamp =
            long(std::chrono::steady_clock::now().time_since_epoch().count() & 0x7ffffff0) + round;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = Window(window);
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = stamp;
        event.xclient.data.l[2] = long(window);
        XSendEvent(display, Window(window), False, NoEventMask, &event);
        XFlush(display);
        answered = false;
        while (!answered) {
            while (!answered && XPending(display) > 0) {
                XEvent reply{};
                XNextEvent(display, &reply);
                answered = reply.type == ClientMessage && reply.xclient.window == root &&
                           reply.xclient.message_type == protocols &&
                           Atom(reply.xclient.data.l[0]) == ping &&
                           reply.xclient.data.l[1] == stamp;
            }
            if (answered)
                break;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            ::poll(&connection, 1, int(std::min<long long>(left.count(), 1000)));
        }
    }
    XCloseDisplay(display);
    XSetErrorHandler(previous);
    return answered;
}

// Waits until the window manager has handled every event that came to it before, such as a key
// it binds: asked for the frame it would give a window, it answers on that window, and it
// handles what it is sent in order. Gives false when `milliseconds` pass first.
inline bool windowManagerCaughtUp(int milliseconds = 60000)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Window probe = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, probe, PropertyChangeMask);
    const Atom extents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = probe;
    event.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
    XFlush(display);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    bool answered = false;
    while (!answered) {
        while (!answered && XPending(display) > 0) {
            XEvent reply{};
            XNextEvent(display, &reply);
            answered = reply.type == PropertyNotify && reply.xproperty.window == probe &&
                       reply.xproperty.atom == extents;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (answered || left.count() <= 0)
            break;
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, int(std::min<long long>(left.count(), 1000)));
    }
    XDestroyWindow(display, probe);
    XCloseDisplay(display);
    return answered;
}

} // namespace purrlot::test
