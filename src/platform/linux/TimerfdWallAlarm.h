#pragma once

#include "core/system/WallAlarm.h"

namespace purrlot {

// A timer file descriptor on the realtime clock with an absolute deadline: the kernel counts
// the time the machine slept, so a deadline passed in a suspend fires as it wakes.
class TimerfdWallAlarm final : public WallAlarm {
public:
    std::unique_ptr<ScheduledTask> at(Date when, std::function<void()> work) override;
};

} // namespace purrlot
