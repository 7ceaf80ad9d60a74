/*
 * Drives PermissionPoll with a fake clock and a counting check to fix when it asks for the
 * permission. It asks once when created, again at once in start(), and then every second until
 * stop(); trustedChanged reports a new answer.
 */
#include "core/settings/PermissionPoll.h"

#include "support/FakeServices.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

// poll must stay the last member: its constructor already runs the check, which uses granted and
// checks, and it is given time, so all three have to be initialised before it.
struct Poll {
    test::FakeTime time;
    bool granted = false;
    int checks = 0;
    PermissionPoll poll{[this] {
                            ++checks;
                            return granted;
                        },
                        time};
};

TEST(PermissionPoll, StartsFromTheCheckAtCreation)
{
    Poll p;
    EXPECT_FALSE(p.poll.trusted());
    EXPECT_EQ(p.checks, 1);
    EXPECT_FALSE(p.poll.isRunning());
}

TEST(PermissionPoll, AGrantWhileShownFlipsWithinTheNextTick)
{
    Poll p;
    std::vector<bool> told;
    QObject::connect(&p.poll, &PermissionPoll::trustedChanged,
                     [&](bool trusted) { told.push_back(trusted); });
    p.poll.start();
    p.time.advance(3);
    EXPECT_FALSE(p.poll.trusted());
    EXPECT_TRUE(told.empty());

    p.granted = true;
    // Ticks fall on whole seconds after the start. The grant comes at 3, so nothing is seen at
    // 3.99 and the tick at 4 finds it.
    p.time.advance(0.99);
    EXPECT_FALSE(p.poll.trusted());
    p.time.advance(0.01);
    EXPECT_TRUE(p.poll.trusted());
    EXPECT_EQ(told, std::vector<bool>{true});
}

TEST(PermissionPoll, ChecksNothingWhileStoppedAndAtOnceWhenStartedAgain)
{
    Poll p;
    p.poll.start();
    EXPECT_EQ(p.checks, 2);
    p.poll.stop();
    EXPECT_FALSE(p.poll.isRunning());
    p.granted = true;
    p.time.advance(10);
    EXPECT_EQ(p.checks, 2);
    EXPECT_FALSE(p.poll.trusted());
    EXPECT_EQ(p.time.pending(), 0);

    p.poll.start();
    EXPECT_TRUE(p.poll.trusted());
    // A second start replaces the running timer instead of adding one.
    p.poll.start();
    EXPECT_EQ(p.time.pending(), 1);
    const int before = p.checks;
    p.time.advance(1);
    // Two checks in this second would mean that the earlier timer still fires.
    EXPECT_EQ(p.checks, before + 1);
}

} // namespace
} // namespace purrlot
