/*
 * Reads the idle time from a live X server before and after a real sleep, then with no display to
 * connect to, where zero is expected. A last test checks that the activity object hands out a
 * token.
 */
#include "platform/x11/X11IdleTime.h"

#include "platform/linux/NoSystemActivity.h"
#include "support/ScopedEnv.h"

#include <gtest/gtest.h>
#include <thread>

using namespace purrlot;

TEST(X11IdleTime, CountsSecondsUnderX)
{
    const X11IdleTime idle;
    ASSERT_TRUE(idle.isAvailable()) << "this test runs under an X server with the extension";
    const double first = idle.secondsSinceLastInput();
    EXPECT_GE(first, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const double second = idle.secondsSinceLastInput();
    // Unless some input came in between, the count went on in seconds.
    if (second >= first) {
        // Growth from 0.6 to 1.6 passes, since sleep_for may overrun its 1.1 seconds.
        EXPECT_NEAR(second - first, 1.1, 0.5);
    }
}

TEST(X11IdleTime, ZeroWithoutADisplay)
{
    // The returned object is constructed before the local guard is destroyed, so it sees DISPLAY
    // unset.
    const X11IdleTime idle = [] {
        const test::ScopedEnv display("DISPLAY");
        qunsetenv("DISPLAY");
        return X11IdleTime();
    }();
    EXPECT_FALSE(idle.isAvailable());
    EXPECT_EQ(idle.secondsSinceLastInput(), 0);
}

TEST(NoSystemActivity, GivesATokenThatHoldsNothing)
{
    NoSystemActivity activity;
    EXPECT_TRUE(activity.begin(QStringLiteral("Showing live session status")));
}
