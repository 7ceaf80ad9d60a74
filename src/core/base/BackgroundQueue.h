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

    // Stops the process-wide queue as the program quits, while Qt's thread pool is still there:
    // work not yet handed on is dropped, work given later never runs, and the work already
    // running is waited for. Without it, the timer thread would outlive the pool it hands work
    // to, and work would run on past everything it reads.
    static void stopUtility();
};

} // namespace purrlot
