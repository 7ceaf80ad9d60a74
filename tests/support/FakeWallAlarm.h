#pragma once

#include "core/system/WallAlarm.h"
#include "support/FakeServices.h"

#include <vector>

namespace purrlot::test {

// Alarms on a FakeTime: each fires when the fake clock is advanced past its deadline (at once
// for one already passed). Remembers every deadline asked for.
class FakeWallAlarm final : public WallAlarm {
public:
    explicit FakeWallAlarm(FakeTime& time) : m_time(time) {}

    std::unique_ptr<ScheduledTask> at(Date when, std::function<void()> work) override
    {
        deadlines.push_back(when);
        return m_time.after(std::max(0.0, when - m_time.now()), std::move(work));
    }

    std::vector<Date> deadlines;

private:
    FakeTime& m_time;
};

} // namespace purrlot::test
