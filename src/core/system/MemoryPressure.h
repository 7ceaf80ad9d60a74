#pragma once

#include <functional>

namespace purrlot {

// Tells when the system runs short of memory, so that caches can be let go. Warnings and
// critical shortages are reported alike, on a thread of the watch's own; several shortages in
// a row may each be reported. Destroying the watch stops it, and no report runs after that.
class MemoryPressure {
public:
    virtual ~MemoryPressure() = default;
    // Starts watching; called at most once.
    virtual void start(std::function<void()> onShortage) = 0;
};

} // namespace purrlot
