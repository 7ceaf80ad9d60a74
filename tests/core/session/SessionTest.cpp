/*
 * Checks the rules a Session applies to its own fields: which time counts as its finish, which ID
 * pairs it with another, what the adopting methods give back, and how exactly equality and the
 * enum strings match. Sessions come from the test builders and are then altered field by field, so
 * an expectation depends on the few fields its test sets. No file or clock is involved.
 */
#include "core/session/Session.h"

#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(Session, FinishedAtIsTheLaterOfActivityAndStatusTime)
{
    // The status time is the base, or the start at 1000 when there is none, and activity replaces
    // the base only when it is later. So activity at 900 without a status time gives 1000, while a
    // status time of 800 with activity at 900 gives 900: the start is not a lower bound.
    struct Row {
        OptionalDate statusUpdatedAt;
        OptionalDate lastActivityAt;
        double expected;
    } rows[] = {
        {std::nullopt, std::nullopt, 1000}, // neither: the start
        {Date{1500}, std::nullopt, 1500},   // status time alone
        {Date{1500}, Date{1400}, 1500},     // earlier activity is ignored
        {Date{1500}, Date{1500}, 1500},     // equal activity is returned
        {Date{1500}, Date{1600}, 1600},     // later activity wins
        {std::nullopt, Date{900}, 1000},    // activity before the start
        {Date{800}, Date{900}, 900},        // status time may precede the start
    };
    for (const Row& row : rows) {
        Session s = test::session("a", SessionStatus::idle, Date{1000});
        s.statusUpdatedAt = row.statusUpdatedAt;
        s.lastActivityAt = row.lastActivityAt;
        EXPECT_EQ(s.finishedAt(), Date{row.expected});
    }
}

TEST(Session, PairedID)
{
    // Sessions of claude-cowork and claude-code-remote are paired by their own key; one of
    // claude-code has no paired ID until it carries a host or work session ID.
    Session cowork = test::keyed("claude-cowork", "task");
    EXPECT_EQ(cowork.pairedID(), std::optional<QString>("task"));
    EXPECT_EQ(test::keyed("claude-code-remote", "r").pairedID(), std::optional<QString>("r"));
    EXPECT_EQ(test::keyed("claude-code", "c").pairedID(), std::nullopt);

    Session code = test::keyed("claude-code", "c");
    code.hostSessionID = QStringLiteral("local_1");
    EXPECT_EQ(code.pairedID(), std::optional<QString>("local_1"));
    // With both IDs set, the work session ID goes before the host's.
    code.workSessionID = QStringLiteral("work");
    EXPECT_EQ(code.pairedID(), std::optional<QString>("work"));
}

TEST(Session, AdoptingTitleAlwaysMakesItOwn)
{
    Session s = test::keyed("claude-code", "a");
    s.title = QStringLiteral("derived");
    s.titleIsDerived = true;
    const Session named = s.adoptingTitle(QStringLiteral("Named"));
    EXPECT_EQ(named.title, std::optional<QString>("Named"));
    EXPECT_FALSE(named.titleIsDerived);
    // Adopting no title removes the old one and clears titleIsDerived too, so the flag never
    // describes a title that is gone.
    const Session cleared = s.adoptingTitle(std::nullopt);
    EXPECT_EQ(cleared.title, std::nullopt);
    EXPECT_FALSE(cleared.titleIsDerived);
    EXPECT_EQ(cleared.id, s.id);
}

TEST(Session, AdoptingReadTimeTakesOnlyLaterTimes)
{
    Session s = test::keyed("claude-code", "a");
    EXPECT_EQ(s.adoptingReadTime(std::nullopt), s);
    EXPECT_EQ(s.adoptingReadTime(Date{5}).readAt, OptionalDate(Date{5}));
    // With 50 stored, an equal or earlier time gives back an equal session, so the read time
    // cannot move backwards; 51 replaces it.
    s.readAt = Date{50};
    EXPECT_EQ(s.adoptingReadTime(Date{50}), s);
    EXPECT_EQ(s.adoptingReadTime(Date{49}), s);
    EXPECT_EQ(s.adoptingReadTime(Date{51}).readAt, OptionalDate(Date{51}));
}

TEST(Session, EqualityCoversEveryField)
{
    Session a = test::keyed("claude-code", "a");
    Session b = a;
    EXPECT_EQ(a, b);
    b.readAt = Date{1};
    EXPECT_NE(a, b);
}

TEST(Session, RawStringsAreExact)
{
    // Matching respects case, and an unknown string gives nullopt rather than some default value.
    EXPECT_EQ(fromString<SessionHost>(u"vsCode"), SessionHost::vsCode);
    EXPECT_EQ(fromString<SessionHost>(u"vscode"), std::nullopt);
    EXPECT_EQ(fromString<SessionStatus>(u"Busy"), std::nullopt);
    for (SessionHost h : {SessionHost::vsCode, SessionHost::desktop, SessionHost::terminal,
                          SessionHost::t3Code, SessionHost::other})
        EXPECT_EQ(fromString<SessionHost>(toString(h)), h);
    for (SessionStatus st : {SessionStatus::busy, SessionStatus::idle, SessionStatus::waiting})
        EXPECT_EQ(fromString<SessionStatus>(toString(st)), st);
}
