/*
 * Checks what a session source gets from its base class when it supplies only an id, a name and a
 * read, and how a HistoricSession is filled from a session. The minimal source returns whatever
 * list the test puts into it, and the default history is built from that list. The last tests
 * cover the id check and how Liveness weighs a registry result against a transcript's modification
 * time.
 */
#include "core/session/SessionProvider.h"

#include "core/session/SessionIDs.h"
#include "core/search/SearchSnapshot.h" // compiled here until search takes snapshots
#include "core/session/HistoricSession.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// A source that gives only what it must: id, name and a read.
class MinimalProvider : public SessionProvider {
public:
    // What the next read returns; a test sets it directly.
    std::vector<Session> sessions;
    // Counts the reads, so a test can tell whether a call went to the source.
    int reads = 0;

    QString id() const override { return QStringLiteral("minimal"); }
    QString name() const override { return QStringLiteral("Minimal"); }
    ProviderSnapshot read() override
    {
        ++reads;
        return {sessions, true};
    }
};

} // namespace

TEST(SessionProvider, DefaultsOfAMinimalSource)
{
    MinimalProvider provider;
    EXPECT_TRUE(provider.watchPaths().isEmpty());
    provider.focus(test::session(QStringLiteral("x"), SessionStatus::idle));
    EXPECT_EQ(provider.reads, 0) << "focus does nothing";
    // No sessions have been set yet, so the history made from a read is empty.
    EXPECT_TRUE(provider.history().empty());

    // The three differ in status and in the optional fields they carry: the first has a folder and
    // an activity time, the last a derived title. Busy and waiting count as running, idle doesn't.
    Session busy = test::session(QStringLiteral("busy"), SessionStatus::busy, Date{10});
    busy.workingDirectory = QStringLiteral("/work/app");
    busy.lastActivityAt = Date{50};
    Session waiting = test::session(QStringLiteral("waiting"), SessionStatus::waiting, Date{20});
    Session idle = test::session(QStringLiteral("idle"), SessionStatus::idle, Date{30});
    idle.titleIsDerived = true;
    provider.sessions = {busy, waiting, idle};

    const std::vector<HistoricSession> history = provider.history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].session, busy);
    EXPECT_TRUE(history[0].isRunning);
    EXPECT_TRUE(history[1].isRunning);
    EXPECT_FALSE(history[2].isRunning);
    EXPECT_EQ(history[0].folder, std::optional<QString>("/work/app"));
    EXPECT_EQ(history[1].folder, std::nullopt);
    // The activity time 50 is taken, not the start at 10.
    EXPECT_EQ(history[0].lastActive, Date{50});
    EXPECT_EQ(history[1].startedAt, Date{20});
    EXPECT_TRUE(history[0].titleIsReal);
    // The reverse of titleIsDerived, which was set on the idle session.
    EXPECT_FALSE(history[2].titleIsReal);
    // A plain session says nothing about these fields, so they must come out false or empty and
    // not be guessed, even for the one with a folder.
    for (const HistoricSession& h : history) {
        EXPECT_FALSE(h.isArchived);
        EXPECT_FALSE(h.folderExists);
        EXPECT_FALSE(h.isScheduled);
        EXPECT_TRUE(h.candidateFolders.isEmpty());
        EXPECT_EQ(h.transcript, std::nullopt);
        EXPECT_EQ(h.claudeAppID, std::nullopt);
    }
}

TEST(HistoricSession, FillsFromTheSessionAndDropsMalformedIds)
{
    Session s = test::session(QStringLiteral("s"), SessionStatus::idle, Date{5});
    s.workingDirectory = QStringLiteral("/a");
    // Values given explicitly win over those of the session: folder /b over /a, and a start of 1
    // over 5.
    const HistoricSession given = HistoricSession::make({
        .session = s,
        .titleIsReal = false,
        .folder = QStringLiteral("/b"),
        .lastActive = Date{99},
        .claudeAppID = QStringLiteral("local_abc"),
        .startedAt = Date{1},
        .t3ThreadID = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd"),
    });
    EXPECT_EQ(given.folder, std::optional<QString>("/b"));
    EXPECT_EQ(given.lastActive, Date{99});
    EXPECT_FALSE(given.titleIsReal);
    EXPECT_EQ(given.startedAt, Date{1});
    EXPECT_EQ(given.claudeAppID, std::optional<QString>("local_abc"));
    EXPECT_EQ(given.t3ThreadID, std::optional<QString>("0a1b2c3d-0000-4000-8000-00000000abcd"));

    // Both ids are malformed, one lacking the "local_" prefix and the other in upper case. They
    // are dropped without failing the whole, and the folder not given here comes from the session.
    const HistoricSession dropped = HistoricSession::make({
        .session = s,
        .claudeAppID = QStringLiteral("cse_abc"),
        .t3ThreadID = QStringLiteral("0A1B2C3D-0000-4000-8000-00000000ABCD"),
    });
    EXPECT_EQ(dropped.folder, std::optional<QString>("/a"));
    EXPECT_EQ(dropped.claudeAppID, std::nullopt);
    EXPECT_EQ(dropped.t3ThreadID, std::nullopt);
}

TEST(ResumeCommand, IsUUIDAcceptsOnlyLowerCaseUUIDs)
{
    // The rows cover a character too few and one too many, a digit in place of the first hyphen
    // with the length unchanged, a letter that isn't a hex digit, and a path.
    struct Row {
        const char* text;
        bool ok;
    } rows[] = {
        {"0a1b2c3d-0000-4000-8000-00000000abcd", true},
        {"0A1B2C3D-0000-4000-8000-00000000ABCD", false},
        {"0a1b2c3d-0000-4000-8000-00000000abc", false},
        {"0a1b2c3d-0000-4000-8000-00000000abcde", false},
        {"0a1b2c3d00000-4000-8000-00000000abcd", false},
        {"../../etc/passwd-0000-4000-8000-0000000", false},
        {"0a1b2c3g-0000-4000-8000-00000000abcd", false},
        {"", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SessionIDs::isUUID(QString::fromUtf8(row.text)), row.ok) << row.text;
}

#include "core/session/Liveness.h"

// A running entry in the registry settles it without a modification time, and an uncertain one
// gives possiblyLive. When the registry says not running, a transcript changed less than 60 before
// now still counts as possiblyLive: 59.9 does, exactly 60 is ended. A time ahead of now gives a
// negative age and so counts as recent.
TEST(Liveness, DecidesFromTheRegistryAndTheTranscriptsAge)
{
    const Date now{10'000};
    const Session running = test::session(QStringLiteral("r"), SessionStatus::busy);
    using K = Liveness::Kind;
    struct Row {
        RegistryCheck registry;
        OptionalDate modified;
        K expected;
    } rows[] = {
        {RegistryCheck::running(running), std::nullopt, K::live},
        {RegistryCheck::uncertain(), std::nullopt, K::possiblyLive},
        {RegistryCheck::notRunning(), std::nullopt, K::ended},
        {RegistryCheck::notRunning(), now - 59.9, K::possiblyLive},
        {RegistryCheck::notRunning(), now - 60, K::ended},
        {RegistryCheck::notRunning(), now + 300, K::possiblyLive},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Liveness::decide(row.registry, row.modified, now).kind, row.expected);
    // A live result also carries the session that the registry found.
    EXPECT_EQ(Liveness::decide(RegistryCheck::running(running), std::nullopt, now).session,
              std::optional<Session>(running));
}
