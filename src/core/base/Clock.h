#pragma once

#include "core/base/Date.h"

#include <functional>
#include <memory>

namespace purrlot {

// The time of day, injected so that thresholds (4.9 s against 5 s) are tested without sleeping.
class Clock {
public:
    virtual ~Clock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public Clock {
public:
    Date now() const override { return Date::now(); }
};

// A scheduled piece of work; destroying the handle cancels it.
class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
    virtual void cancel() = 0;
};

// Runs work later on the main thread: timers and delayed calls, injected for the same reason.
class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `work` once, `seconds` from now (0: at the next turn of the event loop).
    virtual std::unique_ptr<ScheduledTask> after(double seconds, std::function<void()> work) = 0;
    // Runs `work` every `seconds` until cancelled.
    virtual std::unique_ptr<ScheduledTask> every(double seconds, std::function<void()> work) = 0;
};

// The program's scheduler: QTimers on the thread that calls it (the main thread).
class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTask> after(double seconds, std::function<void()> work) override;
    std::unique_ptr<ScheduledTask> every(double seconds, std::function<void()> work) override;
};

} // namespace purrlot
