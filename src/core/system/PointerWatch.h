#pragma once

#include <QPoint>
#include <functional>

namespace purrlot {

// The pointer anywhere on the desktop, whichever program has it: where it is, which buttons
// and modifier keys are down, and a call on every move, drag and modifier change. Main thread
// only.
class PointerWatch {
public:
    struct State {
        QPoint position; // Qt's global logical pixels
        bool buttonDown = false;
        bool ctrl = false;  // the Mac's command
        bool alt = false;   // option
        bool super = false; // control
    };

    virtual ~PointerWatch() = default;

    virtual State state() const = 0;
    // Asks where the pointer is now, without a call: a pointer warped by a program (a
    // keyboard's pointer tool, an absolute move) comes through no device, so a watch that
    // hears the devices alone has not seen it move.
    virtual void refresh() {}
    // Whether a warped pointer is reported anyway, within a quarter of a second, so that a
    // caller that would look for one every few ticks need not ask.
    virtual bool seesWarps() const { return false; }
    // Starts calling `changed` on every move, drag and modifier change; an empty function
    // stops it. Watching costs nothing while stopped. Whether the calls will come: where the
    // pointer cannot be watched, only `state()` tells where it is.
    virtual bool watch(std::function<void()> changed) = 0;
};

} // namespace purrlot
