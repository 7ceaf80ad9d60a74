/*
 * Checks the numbering that keeps overlapping searches in order. start() hands out rising numbers
 * and records which one came from the latest keystroke; after its pause a search asks
 * isNewestKeystroke() whether to go on, and finish() lets a result through only if it is newer
 * than the shown one and still fits the field. No search or timer runs here: the tests only make
 * the calls in sequence.
 */
#include "core/search/SearchRunOrder.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(SearchRunOrder, NumbersSearchesAndRemembersTheNewestEdit)
{
    SearchRunOrder order;
    EXPECT_EQ(order.start(true), 1);
    EXPECT_EQ(order.start(false), 2); // an index update
    EXPECT_EQ(order.newestKeystroke, 1);
    EXPECT_TRUE(order.isNewestKeystroke(1));
    EXPECT_EQ(order.start(true), 3);
    EXPECT_FALSE(order.isNewestKeystroke(1));
    EXPECT_TRUE(order.isNewestKeystroke(3));
    EXPECT_EQ(order.started, 3);
    EXPECT_EQ(order.shown, 0);
}

// The limit is exclusive, so 2000 entries start at once and 2001 wait.
TEST(SearchRunOrder, OnlyEditsOverMoreThanTwoThousandEntriesWait)
{
    EXPECT_TRUE(SearchRunOrder::waits(true, 2001));
    EXPECT_TRUE(SearchRunOrder::waits(true, 2500));
    EXPECT_FALSE(SearchRunOrder::waits(true, 2000));
    EXPECT_FALSE(SearchRunOrder::waits(false, 2500));
}

TEST(SearchRunOrder, TwoQuickEditsOverALargeIndexRunOnlyTheSecond)
{
    SearchRunOrder order;
    const int first = order.start(true);
    const int second = order.start(true); // 30 ms later, inside the first one's pause
    // An index update meanwhile neither waits nor supersedes the typing.
    const int update = order.start(false);
    // After their pauses: the first ends without running, the second runs.
    EXPECT_FALSE(order.isNewestKeystroke(first));
    EXPECT_TRUE(order.isNewestKeystroke(second));
    // The update got number 3, above the second edit's 2, but only keystrokes are recorded, so it
    // does not count.
    EXPECT_FALSE(order.isNewestKeystroke(update));
}

TEST(SearchRunOrder, PublishesOnlyNewerResultsForTheCurrentQuery)
{
    struct Case {
        const char* name;
        int shown;
        int number;
        bool answersTheField;
        bool published;
        int shownAfter;
    };
    // A result dropped for changed text leaves shown at 7, so it does not raise the bar for later
    // ones.
    const Case cases[] = {
        {"older than the shown one", 7, 5, true, false, 7},
        {"the shown one again", 7, 7, true, false, 7},
        {"newer", 7, 8, true, true, 8},
        {"newer but for text since changed", 7, 8, false, false, 7},
        {"the first result", 0, 1, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SearchRunOrder order;
        order.started = 10;
        order.shown = c.shown;
        EXPECT_EQ(order.finish(c.number, c.answersTheField), c.published);
        EXPECT_EQ(order.shown, c.shownAfter);
        EXPECT_EQ(order.started, 10);
    }
}
