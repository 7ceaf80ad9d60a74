#pragma once

#include "core/base/Clock.h"
#include "core/base/Date.h"

#include <functional>
#include <memory>

namespace purrlot {

// Work due at a time of day rather than after a stretch of running time: a deadline that
// passes while the machine sleeps fires as soon as it wakes, and one already passed fires at
// once. Main thread only.
class WallAlarm {
public:
    virtual ~WallAlarm() = default;
    // Runs `work` once, on the main thread, when the wall clock reaches `when`; destroying
    // the handle cancels it.
    virtual std::unique_ptr<ScheduledTask> at(Date when, std::function<void()> work) = 0;
};

} // namespace purrlot
