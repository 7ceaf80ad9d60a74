/*
 * Feeds hand-made session lists to withoutBridgedDuplicates and compares what comes back. Two
 * merges are covered. A claude-code-remote session goes when another session carries its id as
 * hostSessionID, and a conversation goes when its workSessionID is the id of a claude-cowork task
 * in the list. The survivor may take the title or the read time of the one that goes, and the
 * survivors keep their input order. The first tests look at keys and single fields, while the
 * table compares whole sessions made with the chaining builder S.
 */
#include "core/session/BridgedDuplicates.h"

#include "support/SessionBuilder.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The sessions made here share the idle status and the date 100, so two of them differ only in
// provider, id and what a test sets afterwards.
Session from(const char* provider, const char* id)
{
    return test::session(QString::fromUtf8(id), SessionStatus::idle, Date{100},
                         QString::fromUtf8(provider));
}

// Gives the keys in list order, in the form "claude-code:cc", so a comparison checks the order of
// the survivors as well as which ones are left.
QStringList keys(const std::vector<Session>& sessions)
{
    QStringList out;
    for (const Session& s : sessions)
        out << s.key();
    return out;
}

} // namespace

TEST(BridgedDuplicates, TheAppsCopyOfAClaudeCodeSessionGivesItsTitleAndGoes)
{
    Session local = from("claude-code", "cc");
    // This is the link between the two: the host id equals the id of the app's session below,
    // while the session's own id "cc" plays no part in the match.
    local.hostSessionID = QStringLiteral("local_1");
    local.title = QStringLiteral("derived");
    local.titleIsDerived = true;
    // The second pair has an app session without a title, so there is nothing to take over and
    // "own" has to survive.
    Session untitledLocal = from("claude-code", "cc2");
    untitledLocal.hostSessionID = QStringLiteral("local_2");
    untitledLocal.title = QStringLiteral("own");
    untitledLocal.titleIsDerived = true;
    Session app = from("claude-code-remote", "local_1");
    app.title = QStringLiteral("App title");
    Session untitledApp = from("claude-code-remote", "local_2");
    // No session names local_9 as its host, so this one has no counterpart and must stay.
    Session unmatched = from("claude-code-remote", "local_9");

    // One app session stands before its local counterpart and no pair is kept apart by others, so
    // the match must work whichever of the two comes first.
    const std::vector<Session> out =
        withoutBridgedDuplicates({app, local, untitledApp, untitledLocal, unmatched});
    EXPECT_EQ(keys(out),
              (QStringList{"claude-code:cc", "claude-code:cc2", "claude-code-remote:local_9"}));
    EXPECT_EQ(out[0].title, std::optional<QString>("App title"));
    EXPECT_FALSE(out[0].titleIsDerived);
    EXPECT_EQ(out[1].title, std::optional<QString>("own"));
    // The flag is cleared although no title was taken: having a counterpart is enough to end the
    // derived state.
    EXPECT_FALSE(out[1].titleIsDerived);
}

TEST(BridgedDuplicates, WithoutAppSessionsNothingChanges)
{
    // A host id alone changes nothing. With no app session in the list, even titleIsDerived must
    // stay true.
    Session local = from("claude-code", "cc");
    local.hostSessionID = QStringLiteral("local_1");
    local.titleIsDerived = true;
    EXPECT_EQ(withoutBridgedDuplicates({local}), std::vector<Session>{local});
}

TEST(BridgedDuplicates, ACoworkTaskAbsorbsTheSessionDoingItsWork)
{
    Session task = from("claude-cowork", "task1");
    task.title = QStringLiteral("task title");
    task.titleIsDerived = true;
    // This one was read later (900) but has no activity time, so choosing the partner by read time
    // would pick it wrongly.
    Session older = from("claude-code-remote", "older");
    older.workSessionID = QStringLiteral("task1");
    older.title = QStringLiteral("older title");
    older.readAt = Date{900};
    Session newer = from("claude-code-remote", "newer");
    newer.workSessionID = QStringLiteral("task1");
    newer.title = QStringLiteral("newer title");
    // Activity at 500 makes this the partner. Its read time of 400 lies below the 900 of the
    // other, which shows whose read time the task receives.
    newer.lastActivityAt = Date{500};
    newer.readAt = Date{400};
    Session other = from("claude-chat", "chat");

    const std::vector<Session> out = withoutBridgedDuplicates({task, older, newer, other});
    // The partner is the one that finished last; only it is dropped.
    EXPECT_EQ(keys(out),
              (QStringList{"claude-cowork:task1", "claude-code-remote:older", "claude-chat:chat"}));
    EXPECT_EQ(out[0].title, std::optional<QString>("newer title"));
    // The value is 400, from the absorbed partner. A 900 here would mean that the read time came
    // from the session that stayed.
    EXPECT_EQ(out[0].readAt, OptionalDate(Date{400}));

    // The same task with a title that isn't derived: the partner's title must not replace it.
    Session named = task;
    named.titleIsDerived = false;
    EXPECT_EQ(withoutBridgedDuplicates({named, newer})[0].title,
              std::optional<QString>("task title"));
}

namespace {

// A session with the fields duplicate removal reads.
struct S {
    Session s;
    S(const char* provider, const char* id) : s(from(provider, id)) {}
    // Each setter changes the held session and returns the builder, so the calls can be chained in
    // one expression.
    S& title(const char* t)
    {
        s.title = QString::fromUtf8(t);
        return *this;
    }
    // Setting a title leaves this flag alone, so an expected session written without this call
    // demands that the flag is false.
    S& derived()
    {
        s.titleIsDerived = true;
        return *this;
    }
    S& host(const char* id)
    {
        s.hostSessionID = QString::fromUtf8(id);
        return *this;
    }
    S& work(const char* id)
    {
        s.workSessionID = QString::fromUtf8(id);
        return *this;
    }
    S& read(double at)
    {
        s.readAt = Date{at};
        return *this;
    }
    S& active(double at)
    {
        s.lastActivityAt = Date{at};
        return *this;
    }
    S& status(SessionStatus status)
    {
        s.status = status;
        return *this;
    }
    // Copies the session out, so a finished chain can stand wherever a Session is expected, as in
    // the lists of the table. The copy outlives the temporary builder.
    operator Session() const { return s; }
};

} // namespace

// Whole sessions are compared, so a row also fails when a merge changes a field it should have
// left alone.
TEST(BridgedDuplicates, Table)
{
    struct Row {
        const char* name;
        std::vector<Session> in;
        std::vector<Session> out;
    };
    // Status, read time and activity all differ from those of the remote session below. If the
    // merge copied more than the title, for instance the read time 900 over 50, the comparison
    // would show it.
    const Session code = S("claude-code", "cc")
                             .title("derived")
                             .derived()
                             .host("session_1")
                             .read(50)
                             .active(300)
                             .status(SessionStatus::busy);
    const Session remote = S("claude-code-remote", "session_1")
                               .title("Remote title")
                               .read(900)
                               .active(800)
                               .status(SessionStatus::idle);
    // Has no title to give but still a later read time, which must not reach the session that
    // names it.
    const Session untitledRemote = S("claude-code-remote", "session_1").read(900);
    // The read time 100 is earlier than the conversation's 400, so the merge raises it to 400. The
    // task has no activity time, and the expected results show that the conversation's 500 isn't
    // copied and that the waiting status stays.
    const Session task = S("claude-cowork", "cse_1")
                             .title("task title")
                             .derived()
                             .read(100)
                             .status(SessionStatus::waiting);
    const Session conversation =
        S("claude-chat", "conv").title("Conversation title").work("cse_1").read(400).active(500);
    // Read later than the conversation (700 against 400) but active earlier (200 against 500).
    // Activity decides, so this one stays and the task's read time becomes 400.
    const Session older =
        S("claude-chat", "older").title("Older").work("cse_1").read(700).active(200);
    // Active at 500 like the conversation, so list order decides. It carries no read time, and the
    // task it merges into therefore keeps its own 100.
    const Session tied = S("claude-chat", "tied").title("Tied").work("cse_1").active(500);
    // A read time only moves forward: a task read at 1000 keeps that against a partner's 400,
    // while one read at 100 ends at 400. The host link isn't limited to claude-code sessions, as a
    // claude-chat session naming session_1 takes the remote title too. The last row needs both
    // merges in one call and leaves two of four sessions.
    const std::vector<Row> rows = {
        {"nothing", {}, {}},
        {"no session of the second sources: unchanged whatever ids they carry",
         {code, conversation, S("claude-chat", "x").host("session_9")},
         {code, conversation, S("claude-chat", "x").host("session_9")}},
        {"a bridged session takes the remote title and keeps its own state",
         {remote, code},
         {S("claude-code", "cc")
              .title("Remote title")
              .host("session_1")
              .read(50)
              .active(300)
              .status(SessionStatus::busy)}},
        {"an untitled remote session leaves the title, which stops being derived",
         {code, untitledRemote},
         {S("claude-code", "cc")
              .title("derived")
              .host("session_1")
              .read(50)
              .active(300)
              .status(SessionStatus::busy)}},
        {"two sessions naming one remote session both take its title; it goes once",
         {code, remote, S("claude-chat", "chat").host("session_1")},
         {S("claude-code", "cc")
              .title("Remote title")
              .host("session_1")
              .read(50)
              .active(300)
              .status(SessionStatus::busy),
          S("claude-chat", "chat").title("Remote title").host("session_1")}},
        {"a remote session no one names stays in its place",
         {S("claude-code-remote", "session_2"), code, remote},
         {S("claude-code-remote", "session_2"), S("claude-code", "cc")
                                                    .title("Remote title")
                                                    .host("session_1")
                                                    .read(50)
                                                    .active(300)
                                                    .status(SessionStatus::busy)}},
        {"a task with a derived title absorbs its conversation",
         {task, conversation},
         {S("claude-cowork", "cse_1")
              .title("Conversation title")
              .read(400)
              .status(SessionStatus::waiting)}},
        {"of two conversations the later one is merged, the other stays",
         {older, task, conversation},
         {older, S("claude-cowork", "cse_1")
                     .title("Conversation title")
                     .read(400)
                     .status(SessionStatus::waiting)}},
        {"on a tie the first conversation is merged",
         {task, tied, conversation},
         {S("claude-cowork", "cse_1").title("Tied").read(100).status(SessionStatus::waiting),
          conversation}},
        {"a conversation of a task not on the board stays",
         {S("claude-cowork", "cse_2"), conversation},
         {S("claude-cowork", "cse_2"), conversation}},
        {"an earlier or absent read time of the partner leaves the task's",
         {S("claude-cowork", "cse_1").derived().read(1000), conversation},
         {S("claude-cowork", "cse_1").title("Conversation title").read(1000)}},
        {"a real title stays; the partner still goes and lends its later read time",
         {S("claude-cowork", "cse_1").title("Mine").read(100), conversation},
         {S("claude-cowork", "cse_1").title("Mine").read(400)}},
        {"both passes: a chat of a Code session and a Cowork task's conversation",
         {remote, S("claude-chat", "bridged").host("session_1").derived(), task, conversation},
         {S("claude-chat", "bridged").title("Remote title").host("session_1"),
          S("claude-cowork", "cse_1")
              .title("Conversation title")
              .read(400)
              .status(SessionStatus::waiting)}},
    };
    // EXPECT lets the remaining rows run after a failure, and the row's name tells which case
    // broke.
    for (const Row& row : rows)
        EXPECT_EQ(withoutBridgedDuplicates(row.in), row.out) << row.name;
}
