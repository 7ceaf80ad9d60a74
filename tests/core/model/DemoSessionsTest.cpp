/*
 * Pins down the two sets of made-up sessions, both computed from the times passed in and not from
 * a running clock. The fixed board has twelve tiles with known states and ages. The parade has ten
 * tiles that start as working and leave that state one after another, every three seconds.
 */
#include "core/model/DemoSessions.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(DemoSessions, TheDemoBoard)
{
    const Date now{10'000};
    const std::vector<TrackedSession> tiles = DemoSessions::tracked(now);
    ASSERT_EQ(tiles.size(), 12u);
    const TrackedSession& first = tiles[0];
    EXPECT_EQ(first.session.providerID, QStringLiteral("demo"));
    EXPECT_EQ(first.session.id, QStringLiteral("api-rate-limiting-9f"));
    EXPECT_EQ(first.session.title, std::optional<QString>("api-rate-limiting-9f"));
    EXPECT_EQ(first.session.workingDirectory, std::optional<QString>("/work/api-rate-limiting-9f"));
    EXPECT_EQ(first.state, TriageState::blocked);
    EXPECT_EQ(first.session.status, SessionStatus::idle);
    EXPECT_EQ(first.reason, std::optional<QString>("permission prompt"));
    // The start of the state is worked out backwards from the given time: 10000 - 840 = 9160,
    // which matches the age of 840.
    EXPECT_EQ(first.since, now - 840);
    EXPECT_EQ(first.age, 840);
    EXPECT_EQ(first.acknowledgedAt, Date::distantPast());
    EXPECT_EQ(first.session.processID, std::optional<std::int32_t>(1234));
    EXPECT_TRUE(first.session.titleIsDerived);
    EXPECT_EQ(tiles[4].session.status, SessionStatus::busy);
    EXPECT_EQ(tiles[4].reason, std::nullopt);
    EXPECT_EQ(tiles[11].session.host, SessionHost::terminal);
}

TEST(DemoSessions, TheParadeTurnsATileEveryThreeSeconds)
{
    const Date start{1000};
    // Before the first turn at 3 seconds, a tile's age counts from the start of the parade.
    std::vector<TrackedSession> tiles = DemoSessions::parade(start, start + 2.5);
    ASSERT_EQ(tiles.size(), 10u);
    EXPECT_EQ(tiles[0].state, TriageState::working);
    EXPECT_EQ(tiles[0].age, 2.5);
    EXPECT_EQ(tiles[0].session.status, SessionStatus::busy);

    tiles = DemoSessions::parade(start, start + 3);
    EXPECT_EQ(tiles[0].state, TriageState::blocked);
    EXPECT_EQ(tiles[0].session.id, QStringLiteral("parade-1"));
    EXPECT_EQ(tiles[1].state, TriageState::working);

    tiles = DemoSessions::parade(start, start + 3000);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(tiles[i].state, i % 2 == 0 ? TriageState::blocked : TriageState::done);
        // Tile i turns at 3 * (i + 1) seconds and its age counts from there: after 3000 seconds
        // tile 0 is 2997 old and tile 9 is 2970. Even tiles end up blocked, odd ones done.
        EXPECT_EQ(tiles[i].age, 3000 - 3.0 * (i + 1));
    }
    EXPECT_EQ(tiles[1].session.title, std::optional<QString>("Weekend trip planner"));

    // The count is the elapsed time divided by 3, rounded down and held between 0 and 10. So 29.9
    // seconds give 9, 30 give 10, and times before the start give 0.
    struct Row {
        double at;
        int out;
    } rows[] = {{-5, 0}, {0, 0}, {2.99, 0}, {3, 1}, {29.9, 9}, {30, 10}, {3000, 10}};
    for (const Row& row : rows)
        EXPECT_EQ(DemoSessions::paradeOut(start, start + row.at), row.out) << row.at;
    for (const TrackedSession& t : DemoSessions::parade(start, start - 5))
        EXPECT_EQ(t.state, TriageState::working);
}
