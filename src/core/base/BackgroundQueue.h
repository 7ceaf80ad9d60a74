#pragma once

#include <functional>

namespace purrlot {

// Where slow re-reads of other tools' data run: off the main thread, after a delay.
class BackgroundQueue {
public:
    virtual ~BackgroundQueue() = default;
    // Runs `work` on a background thread no sooner than `seconds` from now.
    virtual void after(double seconds, std::function<void()> work) = 0;

    // The process-wide queue: a timer thread that hands due work to Qt's global thread pool.
    static BackgroundQueue& utility();
};

} // namespace purrlot
