/*
 * Checks how a cat's stay at home is tied to one wait, identified by the time that wait began. A
 * stay is either open-ended or a snooze with an end, and sending home or snoozing writes it.
 * Asking whether the cat is kept compares the stay with the current wait and time, while
 * forgetting prunes stays against the board.
 */
#include "core/cats/CatsHome.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QString a = QStringLiteral("a");
const QString b = QStringLiteral("b");
const Date wait1{1000};
const Date wait2{2000};

} // namespace

TEST(CatsHome, SentHomeHoldsOnlyThatWait)
{
    CatsHome home;
    home.sendHome(a, wait1);
    struct Row {
        Date since;
        Date now;
        bool kept;
    };
    const Row rows[] = {
        {wait1, Date{1001}, true},
        {wait1, Date{1e9}, true},   // no end while the wait lasts
        {wait2, Date{2001}, false}, // working, then waiting again
    };
    // The wait's start decides, not the elapsed time: 1e9 still matches wait1, while wait2 fails
    // just one second in.
    for (const Row& r : rows)
        EXPECT_EQ(home.keepsHome(a, r.since, r.now), r.kept)
            << r.since.seconds << " " << r.now.seconds;
    EXPECT_FALSE(home.keepsHome(b, wait1, Date{1001}));
    EXPECT_EQ(home.nextWake(), std::nullopt);
}

TEST(CatsHome, SnoozeHoldsUntilItEnds)
{
    CatsHome home;
    home.snooze(a, wait1, wait1 + 60);
    EXPECT_TRUE(home.keepsHome(a, wait1, wait1 + 59.9));
    EXPECT_FALSE(home.keepsHome(a, wait1, wait1 + 60));
    EXPECT_FALSE(home.keepsHome(a, wait2, wait1 + 10)) << "a new wait comes out at once";

    home.snooze(b, wait1, wait1 + 300);
    // The earliest end wins: a's at 1060 comes before b's at 1300.
    EXPECT_EQ(home.nextWake(), wait1 + 60);
    home.sendHome(a, wait1); // replaces the snooze
    EXPECT_EQ(home.stays().value(a), (CatsHome::Stay{wait1, std::nullopt}));
    EXPECT_EQ(home.nextWake(), wait1 + 300);
}

TEST(CatsHome, ForgetDropsWhatNoLongerApplies)
{
    struct Row {
        const char* what;
        CatsHome::Stay stay;
        std::optional<Date> onBoard; // the session's since now; none when it left the board
        bool kept;
    };
    const Row rows[] = {
        {"sent home, same wait", {wait1, std::nullopt}, wait1, true},
        {"sent home, new wait", {wait1, std::nullopt}, wait2, true},
        {"sent home, left the board", {wait1, std::nullopt}, std::nullopt, false},
        {"snooze running", {wait1, wait1 + 60}, wait1, true},
        {"snooze run out", {wait1, wait1 + 30}, wait1, false},
        {"snooze of an ended wait", {wait1, wait1 + 60}, wait2, false},
        {"snooze, left the board", {wait1, wait1 + 60}, std::nullopt, false},
    };
    // At 1030 the "snooze run out" row ends exactly now and is dropped, so the end itself no
    // longer counts as snoozed. An open-ended stay survives a new wait here, although keepsHome no
    // longer holds the cat for it.
    const Date now = wait1 + 30;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CatsHome home;
        if (r.stay.until)
            home.snooze(a, r.stay.since, *r.stay.until);
        else
            home.sendHome(a, r.stay.since);
        // The unrelated b keeps the board from being empty when a has left it.
        QHash<QString, Date> board{{b, wait1}};
        if (r.onBoard)
            board.insert(a, *r.onBoard);
        home.forget(board, now);
        EXPECT_EQ(home.stays().contains(a), r.kept);
    }
}

TEST(CatsHome, OneMinuteSnoozeLetsTheCatOutAtTheWakeSync)
{
    CatsHome home;
    home.snooze(a, wait1, wait1 + 60);
    const QHash<QString, Date> board{{a, wait1}};
    home.forget(board, wait1 + 59); // a sync within the minute
    EXPECT_TRUE(home.keepsHome(a, wait1, wait1 + 59));
    // Dereferencing needs a stay with an end, so this also relies on the forget at 1059 having
    // kept the snooze.
    const Date wake = *home.nextWake();
    EXPECT_EQ(wake, wait1 + 60);
    EXPECT_FALSE(home.keepsHome(a, wait1, wake));
    home.forget(board, wake);
    EXPECT_TRUE(home.stays().isEmpty());
    EXPECT_EQ(home.nextWake(), std::nullopt);
}
