#pragma once

#include <functional>

namespace purrlot {

// The display server's side of a system-wide key: take it for this program, give it back.
class HotKeyGrab {
public:
    virtual ~HotKeyGrab() = default;
    // Takes the key; `pressed` runs on the main thread at each press. Returns 0 when the key
    // is ours, otherwise the server's error code (another client holds it).
    virtual int grab(std::function<void()> pressed) = 0;
    virtual void release() = 0;
};

} // namespace purrlot
