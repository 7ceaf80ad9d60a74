#pragma once

#include "core/system/PointerWatch.h"

#include <QObject>
#include <QPoint>
#include <cstdint>
#include <memory>

class QSocketNotifier;
class QTimer;
struct xcb_connection_t;

namespace purrlot {

// The pointer anywhere on the desktop: while watching, the XInput2 raw events of every master
// device (moves, buttons and keys), selected on the root window over a connection of its own,
// call back once per batch read, and the state is asked of the X server once per batch and
// kept: a still pointer costs no round trip however often it is read. A pointer warped by a
// program comes through no device: while no event comes, the X server is asked a few times a
// second whether the pointer moved all the same. Not watching, every read asks the X server.
// Off X11 the pointer stays where Qt says and nothing calls back. Main thread only.
class X11PointerWatch final : public PointerWatch {
public:
    // How often a still pointer is looked for warps, in milliseconds: a cat's clock at rest
    // ticks as often.
    static constexpr int warpLookMs = 250;

    X11PointerWatch();
    ~X11PointerWatch() override;
    X11PointerWatch(const X11PointerWatch&) = delete;
    X11PointerWatch& operator=(const X11PointerWatch&) = delete;

    State state() const override;
    void refresh() override;
    bool watch(std::function<void()> changed) override;

private:
    bool connect();
    void disconnect();
    void read();
    void lookForWarps();
    State ask() const;

    std::function<void()> m_changed;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_opcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_warps;
    bool m_heard = false; // pointer events came since the last look for warps
    QPoint m_lookedAt;    // the display's pixels, at the last look
    unsigned m_keys = 0;  // the modifiers held at the last key event
    State m_state;        // while watching: as the last batch of events left it
};

} // namespace purrlot
