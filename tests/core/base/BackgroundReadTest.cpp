/*
 * Drives a cached background read on a fake clock and a hand-run queue, so that when a queued read
 * runs and what it returns are both up to the test. The fixture sets the contents, a test asks
 * through current, lets the queued read happen with runNext, then compares the cache and the count
 * of announcements. Only the last test uses real threads and real time.
 */
#include "core/base/BackgroundRead.h"

#include "support/FakeQueue.h"
#include "support/FakeServices.h"
#include "support/Wait.h"

#include <QString>
#include <atomic>
#include <gtest/gtest.h>
#include <limits>
#include <map>

using namespace purrlot;
using test::FakeQueue;

namespace {

struct Fixture {
    // Declared before queue because members are initialised in order and queue is constructed from
    // time.
    test::FakeTime time{Date{0}};
    FakeQueue queue{time};
    std::vector<int> next = {1, 2};
    int reads = 0;
    int announcements = 0;
    // Called inside a read before next is returned, so a test can act while that read is still
    // under way.
    std::function<void()> duringRead;

    // The callbacks capture the fixture itself, so it must outlive the reader. With the default of
    // infinity, an empty read never replaces items already held.
    std::shared_ptr<BackgroundRead<int>>
    make(double emptyAfter = std::numeric_limits<double>::infinity())
    {
        BackgroundRead<int>::Options options;
        options.spacing = 5;
        options.emptyIsBelievedAfter = emptyAfter;
        options.announce = [this] { ++announcements; };
        options.clock = &time;
        options.queue = &queue;
        return BackgroundRead<int>::create(options, [this] {
            ++reads;
            if (duringRead)
                duringRead();
            return next;
        });
    }
};

} // namespace

TEST(BackgroundRead, TheFirstRequestReadsHereAndNeverAnnounces)
{
    Fixture f;
    auto reader = f.make();
    EXPECT_TRUE(reader->cachedItems().empty());
    EXPECT_EQ(reader->current(), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.reads, 1);
    EXPECT_EQ(f.announcements, 0);
    EXPECT_EQ(f.queue.size(), 0);
}

TEST(BackgroundRead, LaterRequestsAnswerAtOnceAndReadAfterTheSpacing)
{
    Fixture f;
    auto reader = f.make();
    reader->current(); // ends at 0

    f.time.jump(1);
    f.next = {3};
    EXPECT_EQ(reader->current(), (std::vector<int>{1, 2}));
    // The due time is absolute: the last read ended at 0 and the spacing is 5, so 5 although the
    // clock stands at 1.
    EXPECT_EQ(f.queue.nextDue(), std::optional<double>(5));
    f.time.jump(1);
    EXPECT_EQ(reader->current(), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.queue.size(), 1) << "one read at a time";

    f.queue.runNext();
    EXPECT_EQ(f.reads, 2);
    EXPECT_EQ(f.announcements, 1);
    EXPECT_EQ(reader->cachedItems(), (std::vector<int>{3}));

    f.time.jump(10);
    reader->current();
    EXPECT_EQ(f.queue.nextDue(), std::optional<double>(f.time.now().seconds))
        << "long after the last read: at once";
}

TEST(BackgroundRead, ARequestDuringAReadReadsOnceMoreAfterIt)
{
    Fixture f;
    auto reader = f.make();
    reader->current();
    f.time.jump(6);
    reader->current();
    // The request made inside the read gets the old items, since the new ones are not stored yet.
    f.duringRead = [&] { EXPECT_EQ(reader->current(), (std::vector<int>{1, 2})); };
    f.queue.runNext();
    f.duringRead = nullptr;
    EXPECT_EQ(f.queue.size(), 1);
    // The read ended at 6, so the follow-up is due at 11, not at once.
    EXPECT_EQ(f.queue.nextDue(), std::optional<double>(f.time.now().seconds + 5));
}

TEST(BackgroundRead, TheSameElementsInAnotherOrderAreNoNews)
{
    Fixture f;
    auto reader = f.make();
    reader->current();
    f.next = {2, 1};
    reader->current();
    f.queue.runNext();
    EXPECT_EQ(f.announcements, 0);
    // The new order is still stored; only the announcement is left out.
    EXPECT_EQ(reader->cachedItems(), (std::vector<int>{2, 1}));
}

TEST(BackgroundRead, AnEmptyReadIsBelievedOnlyAfterADelay)
{
    Fixture f;
    auto reader = f.make(90);
    reader->current(); // non-empty, confirmed at 0
    f.next = {};
    f.time.jump(25);
    reader->current();
    f.queue.runNext(); // ends at 25
    EXPECT_EQ(reader->cachedItems(), (std::vector<int>{1, 2}));
    EXPECT_EQ(f.announcements, 0);

    // Now 100 seconds have passed since the non-empty read at 0, more than 90. The empty read at
    // 25 did not restart the count, or only 75 would have passed.
    f.time.jump(75);
    reader->current();
    f.queue.runNext(); // ends at 100
    EXPECT_TRUE(reader->cachedItems().empty());
    EXPECT_EQ(f.announcements, 1);

    Fixture never;
    auto stubborn = never.make();
    stubborn->current();
    never.next = {};
    // No finite wait reaches the infinite default.
    never.time.jump(1e6);
    stubborn->current();
    never.queue.runNext();
    EXPECT_EQ(stubborn->cachedItems(), (std::vector<int>{1, 2}));
}

TEST(BackgroundRead, AnEmptyFirstReadIsTakenAtItsWord)
{
    Fixture f;
    f.next = {};
    auto reader = f.make(90);
    EXPECT_TRUE(reader->current().empty());
}

TEST(BackgroundRead, RealQueueReadsInTheBackground)
{
    // Atomic because the queue's thread changes these while the test's thread polls them.
    std::atomic<int> reads{0};
    std::atomic<int> announced{0};
    BackgroundRead<QString>::Options options;
    options.spacing = 0;
    options.announce = [&] { ++announced; };
    auto reader = BackgroundRead<QString>::create(
        options, [&] { return std::vector<QString>{QString::number(++reads)}; });
    EXPECT_EQ(reader->current(), std::vector<QString>{QStringLiteral("1")});
    reader->current();
    test::waitUntil([&] { return announced.load() != 0; }, 2500);
    // One announcement for two reads: the first read, made by the caller, is silent.
    EXPECT_EQ(announced.load(), 1);
    EXPECT_EQ(reader->cachedItems(), std::vector<QString>{QStringLiteral("2")});
}
