/*
 * Checks how running sessions are joined with their registry records into history entries. Two
 * helpers build the inputs; historyOf takes the sessions, the records and a lookup from session id
 * to thread id, and the test reads the entries by index, in the order the sessions went in. Five
 * sessions share five records unevenly: two have a pair, one has a single record, and two have
 * none.
 */
#include "core/claudecode/ClaudeCodeProvider.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The letters matter: toUpper must give a different text for the upper-case case below.
const QString threadID = QStringLiteral("7e7e7e7e-0000-4000-8000-000000000001");

ClaudeCodeRecord record(const char* id, double startedAt, std::optional<double> statusUpdatedAt,
                        const char* entrypoint, const char* hostSessionId)
{
    ClaudeCodeRecord r;
    r.sessionId = QString::fromLatin1(id);
    r.startedAt = startedAt;
    r.statusUpdatedAt = statusUpdatedAt;
    r.entrypoint = QString::fromLatin1(entrypoint);
    r.hostSessionId = QString::fromLatin1(hostSessionId);
    return r;
}

Session session(const char* id, SessionHost host)
{
    // The three dates differ so that a mix-up shows: 100 must come out as the start and 300 as the
    // last activity.
    Session s = test::session(id, SessionStatus::idle, Date{100});
    s.host = host;
    s.statusUpdatedAt = Date{200};
    s.lastActivityAt = Date{300};
    s.titleIsDerived = true;
    return s;
}

} // namespace

TEST(ClaudeCodeSearchHistory, OneRunningEntryPerSessionFromItsNewestRecord)
{
    Session a = session("a", SessionHost::terminal);
    a.workingDirectory = QStringLiteral("/w");
    const Session t3 = session("t3", SessionHost::t3Code);
    const Session t3Upper = session("t3upper", SessionHost::t3Code);
    const Session elsewhere = session("else", SessionHost::vsCode);
    const Session lonely = session("lonely", SessionHost::terminal);

    // Recency is the status time or, without one, the start. For "a" that is 5000 against 5000, a
    // tie.
    const std::vector<ClaudeCodeRecord> records{
        // Equal recency: the later record wins.
        record("a", 1000, 5000, "cli", "local_first"),
        record("a", 5000, std::nullopt, "claude-vscode", "local_second"),
        // A missing status time with a negative start counts as 0, so the later one wins.
        record("t3", -5, std::nullopt, "first", "bridge_1"),
        record("t3", -1000, std::nullopt, "t3-code", "bridge_2"),
        record("else", 1, 2, "claude-vscode", "local_x"),
    };
    // Answers for sessions outside T3 Code as well, so a missing thread id there comes from the
    // host check and not from an empty lookup.
    const auto lookup = [](const QString& id) -> std::optional<QString> {
        if (id == u"t3upper")
            return threadID.toUpper();
        return threadID;
    };
    const std::vector<HistoricSession> entries =
        ClaudeCodeProvider::historyOf({a, t3, t3Upper, elsewhere, lonely}, records, lookup);
    // Fatal, because the checks below index up to entries[4]. Paired records must not add entries.
    ASSERT_EQ(entries.size(), 5u);

    const HistoricSession& first = entries[0];
    EXPECT_EQ(first.session, a);
    EXPECT_TRUE(first.isRunning);
    EXPECT_FALSE(first.isArchived);
    EXPECT_FALSE(first.folderExists);
    EXPECT_EQ(first.folder, QStringLiteral("/w"));
    EXPECT_EQ(first.candidateFolders, QStringList{QStringLiteral("/w")});
    EXPECT_EQ(first.entrypoint, QStringLiteral("claude-vscode"));
    // Entry point and app id both come from the winning record; local_first would mean the earlier
    // one was used.
    EXPECT_EQ(first.claudeAppID, QStringLiteral("local_second"));
    EXPECT_EQ(first.transcript, std::nullopt);
    EXPECT_EQ(first.firstPrompt, std::nullopt);
    EXPECT_EQ(first.lastActive, Date{300});
    EXPECT_FALSE(first.titleIsReal);
    EXPECT_EQ(first.startedAt, Date{100});
    EXPECT_EQ(first.t3ThreadID, std::nullopt);

    EXPECT_EQ(entries[1].entrypoint, QStringLiteral("t3-code"));
    EXPECT_EQ(entries[1].claudeAppID, std::nullopt); // a bridge id is no app id
    EXPECT_EQ(entries[1].t3ThreadID, threadID);
    EXPECT_TRUE(entries[1].candidateFolders.isEmpty());
    EXPECT_EQ(entries[2].t3ThreadID, std::nullopt); // upper case is no thread id
    EXPECT_EQ(entries[3].t3ThreadID, std::nullopt); // not hosted in T3 Code
    EXPECT_EQ(entries[3].claudeAppID, QStringLiteral("local_x"));
    EXPECT_EQ(entries[4].entrypoint, std::nullopt); // no record at all
    EXPECT_EQ(entries[4].claudeAppID, std::nullopt);
}
