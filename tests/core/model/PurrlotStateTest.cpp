/*
 * Drives PurrlotState through updates at chosen times and checks the triage state, times and
 * acknowledgement that come back. An update takes the whole list of sessions seen at that moment,
 * and those absent from it are forgotten. An idle session is done while its finish is later than
 * its acknowledgement; otherwise its age makes it recent or stale. Steps that share a state object
 * depend on their order, because each result rests on what earlier calls remembered. Calling
 * markSaved in between shows whether the next step alone raises the unsaved flag.
 */
#include "core/model/PurrlotState.h"

#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::finished;
using test::session;

namespace {

// The time is passed into every call, so nothing here depends on the real clock.
const Date now{1'000'000};

// The session given is the whole list, so this call also makes the state forget any other session
// it was tracking.
TrackedSession only(PurrlotState& state, const Session& s, Date at = now)
{
    const auto result = state.update({s}, at);
    EXPECT_EQ(result.size(), 1u);
    return result.front();
}

} // namespace

TEST(PurrlotState, FirstSightingOfAnIdleSessionByAge)
{
    struct Row {
        double finishedAgo;
        TriageState state;
        bool ackedNow;
    } rows[] = {
        {600, TriageState::done, false},     // finished 10 minutes before we saw it
        {1799.5, TriageState::done, false},
        {1800, TriageState::recent, true},   // exactly half an hour: already old news
        {3600, TriageState::recent, true},   // exactly an hour is still recent
        {3600.5, TriageState::stale, true},
        {-50, TriageState::done, false},     // finishes in the future
    };
    for (const Row& row : rows) {
        PurrlotState state;
        const TrackedSession t = only(state, finished(QStringLiteral("a"), now - row.finishedAgo));
        EXPECT_EQ(t.state, row.state) << row.finishedAgo;
        EXPECT_EQ(t.since, now - row.finishedAgo);
        EXPECT_NEAR(t.age, row.finishedAgo, 1e-6);
        // Seen within half an hour of its finish, a session gets an acknowledgement 1 ms before
        // that finish, which leaves it done: 600 s ago gives now - 600.001. From 1800 s on it is
        // acknowledged at the time of the update, and age alone parts recent from stale.
        if (row.ackedNow)
            EXPECT_EQ(t.acknowledgedAt, now);
        else
            EXPECT_EQ(t.acknowledgedAt, now - row.finishedAgo - 0.001);
        EXPECT_TRUE(state.hasUnsavedChanges());
    }
}

TEST(PurrlotState, AutoDismissAfterEightHours)
{
    PurrlotState state;
    const Date end = now - 600;
    // This early sighting is needed: a session first seen more than half an hour after its finish
    // would be acknowledged at once and never reach the eight-hour limit.
    ASSERT_EQ(only(state, finished(QStringLiteral("a"), end), now).state, TriageState::done);

    // Exactly 28800 s after it finished: still done.
    TrackedSession t = only(state, finished(QStringLiteral("a"), end), end + 28800);
    EXPECT_EQ(t.state, TriageState::done);

    state.markSaved();
    const Date later = end + 28800.001;
    t = only(state, finished(QStringLiteral("a"), end), later);
    // Stale and not recent, since the finish is by now far more than an hour old.
    EXPECT_EQ(t.state, TriageState::stale);
    EXPECT_EQ(t.acknowledgedAt, later);
    EXPECT_TRUE(state.hasUnsavedChanges());
}

TEST(PurrlotState, WorkingAndBlocked)
{
    PurrlotState state;
    Session busy = session(QStringLiteral("b"), SessionStatus::busy, now - 100);
    TrackedSession t = only(state, busy);
    EXPECT_EQ(t.state, TriageState::working);
    EXPECT_EQ(t.since, now - 100);
    EXPECT_EQ(t.reason, std::nullopt);
    busy.statusUpdatedAt = now - 30;
    EXPECT_EQ(only(state, busy).since, now - 30);

    Session waiting = session(QStringLiteral("w"), SessionStatus::waiting, now - 500);
    t = only(state, waiting);
    EXPECT_EQ(t.state, TriageState::blocked);
    // With no statusUpdatedAt set by the test, the wait counts from the update and not from the
    // date 500 s earlier. Once it is set to now - 20 below, the age is 20.
    EXPECT_EQ(t.since, now);
    EXPECT_EQ(t.age, 0);
    EXPECT_EQ(t.reason, std::optional<QString>("permission prompt"));
    waiting.waitingFor = QString(QStringLiteral(""));
    waiting.statusUpdatedAt = now - 20;
    t = only(state, waiting);
    EXPECT_EQ(t.reason, std::optional<QString>(""));
    EXPECT_EQ(t.age, 20);
}

TEST(PurrlotState, ReadTimeFromTheSourceAcknowledges)
{
    // Later than both the acknowledgement and the finish: no longer done.
    PurrlotState state;
    Session s = finished(QStringLiteral("a"), now - 600);
    ASSERT_EQ(only(state, s).state, TriageState::done);
    s.readAt = now - 300;
    TrackedSession t = only(state, s);
    EXPECT_EQ(t.state, TriageState::recent);
    EXPECT_EQ(t.acknowledgedAt, now - 300);

    // Later than the acknowledgement but before the finish: moves it, still done.
    PurrlotState other;
    Session u = finished(QStringLiteral("u"), now - 600);
    only(other, u);
    // The first sighting left the acknowledgement at now - 600.001. This read time falls between
    // that and the finish at now - 600, so it moves the acknowledgement by half a millisecond
    // without reaching the finish.
    u.readAt = now - 600.0005;
    t = only(other, u);
    EXPECT_EQ(t.state, TriageState::done);
    EXPECT_EQ(t.acknowledgedAt, now - 600.0005);
}

TEST(PurrlotState, WorkAfterAcknowledgementMakesItDoneAgain)
{
    PurrlotState state;
    Session s = finished(QStringLiteral("a"), now - 600);
    only(state, s);
    state.acknowledge(QStringLiteral("a"), now);
    EXPECT_EQ(only(state, s).state, TriageState::recent);

    Session busy = session(QStringLiteral("a"), SessionStatus::busy, now - 600);
    EXPECT_EQ(only(state, busy, now + 10).state, TriageState::working);
    // The new finish at now + 20 lies after the acknowledgement at now, so the old acknowledgement
    // no longer covers it.
    Session again = finished(QStringLiteral("a"), now + 20);
    EXPECT_EQ(only(state, again, now + 30).state, TriageState::done);
}

TEST(PurrlotState, RememberedEntriesGiveOnlyTheirAcknowledgement)
{
    const Date end = now - 600;
    // Remembered as busy, acknowledged after it finished: the status is not used.
    PurrlotState state(SessionMemoryMap{{QStringLiteral("a"), {SessionStatus::busy, end + 1}}});
    // Without the remembered entry, a finish 600 s ago would come back as done.
    const TrackedSession t = only(state, finished(QStringLiteral("a"), end));
    EXPECT_EQ(t.state, TriageState::recent);
    EXPECT_EQ(t.acknowledgedAt, end + 1);
    EXPECT_EQ(state.memory().value(QStringLiteral("a")).lastStatus, SessionStatus::idle);

    // Claimed once: forgotten and sighted again, it starts fresh.
    state.update({}, now);
    EXPECT_EQ(only(state, finished(QStringLiteral("a"), end)).state, TriageState::done);
}

TEST(PurrlotState, AcknowledgeOnlyTouchesTrackedIds)
{
    PurrlotState state(SessionMemoryMap{{QStringLiteral("r"), {SessionStatus::idle, Date{0}}}});
    // An entry handed to the constructor is not tracked until an update sights its session, so
    // this call changes nothing and memory() does not list the entry.
    state.acknowledge(QStringLiteral("r"), now);
    EXPECT_FALSE(state.hasUnsavedChanges());
    EXPECT_TRUE(state.memory().isEmpty());

    only(state, finished(QStringLiteral("a"), now - 10));
    state.markSaved();
    state.acknowledge(QStringLiteral("a"), now);
    EXPECT_TRUE(state.hasUnsavedChanges());
    EXPECT_EQ(state.memory().value(QStringLiteral("a")).ackedAt, now);
}

TEST(PurrlotState, UpdateForgetsWhatItNoLongerSees)
{
    PurrlotState state;
    state.update({finished(QStringLiteral("a"), now), finished(QStringLiteral("b"), now)}, now);
    state.markSaved();
    state.update({finished(QStringLiteral("a"), now)}, now);
    // Dropping "b" is a change to save, even though "a" stayed as it was.
    EXPECT_TRUE(state.hasUnsavedChanges());
    EXPECT_EQ(state.memory().keys(), QList<QString>{QStringLiteral("a")});

    state.markSaved();
    state.update({finished(QStringLiteral("a"), now)}, now);
    EXPECT_FALSE(state.hasUnsavedChanges()) << "nothing changed";

    state.update({}, now);
    EXPECT_TRUE(state.hasUnsavedChanges());
    EXPECT_TRUE(state.memory().isEmpty());
}

TEST(PurrlotState, TheSameIdFromTwoSourcesSharesOneMemory)
{
    PurrlotState state;
    Session a = finished(QStringLiteral("x"), now - 600);
    Session b = a;
    b.providerID = QStringLiteral("claude-chat");
    b.readAt = now - 100; // the second copy's read time acknowledges the shared memory
    // The order of the list matters. The first copy is judged while the acknowledgement still lies
    // just before the finish; the second then moves it to now - 100, so one id comes back in two
    // states.
    const auto result = state.update({a, b}, now);
    EXPECT_EQ(result[0].state, TriageState::done);
    EXPECT_EQ(result[1].state, TriageState::recent);
    EXPECT_EQ(state.memory().size(), 1);
    EXPECT_EQ(state.memory().value(QStringLiteral("x")).ackedAt, now - 100);
}

TEST(PurrlotState, HiddenAndShownAgainIsDoneAgain)
{
    PurrlotState state;
    const Session s = finished(QStringLiteral("a"), now - 600);
    only(state, s);
    state.acknowledge(QStringLiteral("a"), now);
    EXPECT_EQ(only(state, s).state, TriageState::recent);
    state.update({}, now); // hidden: forgotten
    // At 660 s after the finish this is still within the half hour of a first sighting. Had the
    // acknowledgement survived the empty update, the state would be recent.
    EXPECT_EQ(only(state, s, now + 60).state, TriageState::done);
}
