/*
 * Checks alarms set for a time of day, with the event loop pumped so that they can fire. Each
 * alarm lives as long as the task object returned for it, so resetting that object cancels it.
 */
#include "platform/linux/TimerfdWallAlarm.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(TimerfdWallAlarm, FiresAtItsTimeOfDayOnceAndNotWhenCancelled)
{
    TimerfdWallAlarm alarms;
    QStringList fired;
    const Date start = Date::now();

    auto passed = alarms.at(start - 3600, [&] { fired << QStringLiteral("passed"); });
    // Due before the later alarm, so a cancellation that failed would show in the list by the time
    // that one fires.
    auto cancelled = alarms.at(start + 0.05, [&] { fired << QStringLiteral("cancelled"); });
    auto later = alarms.at(start + 0.15, [&] { fired << QStringLiteral("later"); });
    cancelled.reset();

    ASSERT_TRUE(test::pumpUntil([&] { return fired.contains(QStringLiteral("later")); }));
    EXPECT_GE(Date::now() - start, 0.14);
    test::pumpFor(50);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("passed"), QStringLiteral("later")}));
}

TEST(TimerfdWallAlarm, WorkMayDropItsOwnAlarm)
{
    TimerfdWallAlarm alarms;
    int runs = 0;
    std::unique_ptr<ScheduledTask> alarm;
    alarm = alarms.at(Date::now(), [&] {
        ++runs;
        // Destroys the task while its own callback is still running.
        alarm.reset();
    });
    ASSERT_TRUE(test::pumpUntil([&] { return runs == 1; }));
    test::pumpFor(30);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(alarm);
}
