#include "core/session/Triage.h"

#include "support/SessionBuilder.h"
#include "support/SessionIds.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::ids;

namespace {

TrackedSession tracked(const char* id, TriageState state, double age = 0)
{
    TrackedSession t;
    t.session = test::session(QString::fromUtf8(id), SessionStatus::idle);
    t.state = state;
    t.age = age;
    return t;
}

} // namespace

TEST(Triage, OrdersByStateThenAgeWithStableTies)
{
    const std::vector<TrackedSession> input = {
        tracked("stale", TriageState::stale, 5),
        tracked("working-old", TriageState::working, 600),
        tracked("blocked-new", TriageState::blocked, 30),
        tracked("recent", TriageState::recent, 10),
        tracked("done-young", TriageState::done, 1),
        tracked("working-new", TriageState::working, 30),
        tracked("blocked-old", TriageState::blocked, 600),
        tracked("tie-1", TriageState::recent, 10),
        tracked("done-old", TriageState::done, 99999),
    };
    EXPECT_EQ(ids(triage(input)),
              (QStringList{"blocked-old", "blocked-new", "done-old", "done-young", "working-new",
                           "working-old", "recent", "tie-1", "stale"}));
    EXPECT_TRUE(triage({}).empty());
}

TEST(Attention, BouncesOnceWhenASessionStartsWaiting)
{
    const Date t0{1000};
    // With an empty memory every waiting session bounces; done counts as waiting.
    Attention a =
        attentionWanted({tracked("b", TriageState::blocked), tracked("d", TriageState::done),
                         tracked("w", TriageState::working)},
                        {}, t0);
    EXPECT_EQ(a.bounce, (QSet<QString>{"b", "d"}));
    EXPECT_EQ(a.needy.value(QStringLiteral("b")), t0);

    // Still waiting: no bounce, moment renewed.
    a = attentionWanted({tracked("b", TriageState::blocked), tracked("d", TriageState::done)},
                        a.needy, t0 + 1);
    EXPECT_TRUE(a.bounce.isEmpty());
    EXPECT_EQ(a.needy.value(QStringLiteral("b")), t0 + 1);

    // blocked straight to done: still waiting on the user, no second bounce.
    a = attentionWanted({tracked("b", TriageState::done)}, a.needy, t0 + 2);
    EXPECT_TRUE(a.bounce.isEmpty());

    // Stops waiting while on the board: forgotten at once, and bounces when it waits again.
    a = attentionWanted({tracked("b", TriageState::working)}, a.needy, t0 + 3);
    EXPECT_FALSE(a.needy.contains(QStringLiteral("b")));
    a = attentionWanted({tracked("b", TriageState::blocked)}, a.needy, t0 + 4);
    EXPECT_EQ(a.bounce, QSet<QString>{"b"});
}

TEST(Attention, ASessionAwayFromTheBoardIsRememberedForTwoMinutes)
{
    const Date t0{1000};
    const AttentionMemory seen =
        attentionWanted({tracked("b", TriageState::blocked)}, {}, t0).needy;

    struct Row {
        double away;
        bool bounces;
    } rows[] = {{10, false}, {119.999, false}, {120, true}, {300, true}};
    for (const Row& row : rows) {
        // Hidden: gone from the board at the settle `away` seconds later...
        const AttentionMemory hidden = attentionWanted({}, seen, t0 + row.away).needy;
        EXPECT_EQ(hidden.contains(QStringLiteral("b")), !row.bounces) << row.away;
        // ...and shown again, still waiting.
        const Attention back =
            attentionWanted({tracked("b", TriageState::blocked)}, hidden, t0 + row.away);
        EXPECT_EQ(back.bounce.contains(QStringLiteral("b")), row.bounces) << row.away;
    }
}
