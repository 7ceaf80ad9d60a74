#pragma once

#include "core/system/PointerWatch.h"

#include <QObject>
#include <QPoint>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

class QSocketNotifier;
struct xcb_connection_t;

namespace purrlot {

// The pointer anywhere on the desktop: while watching, the XInput2 raw events of every master
// device (moves, buttons and keys), selected on the root window over a connection of its own,
// call back once per batch read, and the state is asked of the X server once per batch and
// kept: a still pointer costs no round trip however often it is read. A pointer warped by a
// program comes through no device: the warp requests of every client are recorded (the RECORD
// extension) and each batch of them is a move, so a still pointer costs nothing at all. Where
// the server does not record, a thread of the watch's own asks the X server a few times a second
// whether the pointer moved all the same, and only a move found wakes the main thread. Not
// watching, every read asks the X server. Off X11 the pointer stays where Qt says and nothing
// calls back. Main thread only.
class X11PointerWatch final : public PointerWatch {
public:
    // How often a still pointer is looked for warps where they cannot be recorded, in
    // milliseconds: a cat's clock at rest ticks as often.
    static constexpr int warpLookMs = 250;

    // How warps are found: `record` falls back to `look` where the server cannot record.
    enum class Warps { record, look };

    explicit X11PointerWatch(Warps warps = Warps::record);
    ~X11PointerWatch() override;
    X11PointerWatch(const X11PointerWatch&) = delete;
    X11PointerWatch& operator=(const X11PointerWatch&) = delete;

    State state() const override;
    void refresh() override;
    bool seesWarps() const override { return m_recorder || m_looker.joinable(); }
    bool watch(std::function<void()> changed) override;

private:
    bool connect();
    void disconnect();
    void read();
    bool startRecording();
    void readRecorded();
    void stopRecording();
    void startLooking();
    void stopLooking();
    // The look thread's loop, on a connection of its own.
    void lookForWarps(xcb_connection_t* c, std::uint32_t root);
    void warped();
    State ask() const;

    std::function<void()> m_changed;
    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_opcode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    Warps m_warps;
    // The connection that records warps, and the sequence its recording replies come under.
    xcb_connection_t* m_recorder = nullptr;
    unsigned m_recording = 0;
    std::unique_ptr<QSocketNotifier> m_recordNotifier;
    // The look thread, and the main thread's object that its news is sent to: deleted with
    // the watch's connection, it takes news still on the way along.
    std::thread m_looker;
    std::unique_ptr<QObject> m_news;
    std::mutex m_lookLock;
    std::condition_variable m_lookWake;
    bool m_stopLooking = false;        // under m_lookLock
    std::atomic<bool> m_heard = false; // pointer events came since the last look for warps
    unsigned m_keys = 0;               // the modifiers held at the last key event
    State m_state;                     // while watching: as the last batch of events left it
};

} // namespace purrlot
