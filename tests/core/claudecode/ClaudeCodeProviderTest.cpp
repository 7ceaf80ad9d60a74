/*
 * Tests how ClaudeCodeProvider turns Claude Code's session registry, the transcripts and Purrlot's
 * own store files into the sessions on the board, the search history, a focus action and a check
 * whether a session still runs. The fixture writes real files under a temporary home and replaces
 * processes, time, pauses and the background queue with plain fields. A test fills those first,
 * calls read(), and then looks at the returned sessions and often at the JSON files the read left
 * behind. Stores persist between reads, so several tests read twice and expect the second read to
 * build on the first.
 */
#include "core/claudecode/ClaudeCodeProvider.h"

#include "TranscriptFiles.h"
#include "core/base/BackgroundQueue.h"
#include "core/base/PurrlotLog.h"
#include "core/claudecode/T3KeptSessions.h"
#include "core/claudecode/T3ThreadStore.h"
#include "core/marks/HostIDStore.h"
#include "support/ClaudeCodeRegistry.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/HostileText.h"
#include "support/IsoDate.h"
#include "support/SessionIds.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace purrlot;
using test::ids;
using test::iso;

namespace {

// A fixed instant instead of the wall clock, so that tests can hit a limit exactly, such as an
// entry that finished precisely at now - 86400.
const Date now = Date::fromUnix(1'800'000'000);

// Pads n with zeros to twelve decimal digits, so uuid(7) ends in 000000000007. The fixed width
// makes text order equal number order, which the expected lists sorted by id rely on.
QString uuid(int n)
{
    return QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Uses another first group than uuid(), so a thread id never equals the session id of the same
// number and a mix-up of the two shows in a failed comparison.
QString threadOf(int n)
{
    return QStringLiteral("7e7e7e7e-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// Holds queued work until the test asks for it and ignores the delay. This lets a test tell
// "scheduled" (the size of work) from "done" (after runAll()).
class FakeQueue final : public BackgroundQueue {
public:
    std::vector<std::function<void()>> work;
    void after(double, std::function<void()> w) override { work.push_back(std::move(w)); }
    void runAll()
    {
        // The list is taken out before anything runs: a work item that queues another one would
        // otherwise grow the vector being walked. Such new items wait for the next runAll().
        auto pending = std::move(work);
        work.clear();
        for (auto& w : pending)
            w();
    }
};

// Gives each test its own home, fakes and provider. The provider's functions read the fields below
// at the moment they are called, so a test can change live, clock or cutoff between two reads
// without building a new provider.
class ClaudeCodeProviderTest : public ::testing::Test {
protected:
    ClaudeCodeProviderTest() { remake(); }

    // Replaces the provider but keeps the home and all fakes, so the new one meets the files the
    // old one wrote. The constructor can call this from its body because every field is
    // initialised by then.
    void remake(bool recordsHostIDs = true)
    {
        ClaudeCodeProvider::Functions f;
        // Ignores the start time it is given: a pid counts as the recorded session exactly when it
        // is in live. A pid that is in exists but not in live plays a number that was reused by
        // another process.
        f.liveness = [this](std::int32_t pid, Date) { return live.count(pid) > 0; };
        f.processesVisible = [this] { return processesVisible; };
        f.cutoff = [this] { return cutoff; };
        f.processExists = [this](std::int32_t pid) { return exists.count(pid) > 0; };
        // Notes the pid before looking it up, so asked also holds the processes that turned out to
        // have no thread.
        f.threadOfProcess = [this](std::int32_t pid) -> std::optional<QString> {
            asked.push_back(pid);
            const auto it = environments.find(pid);
            return it == environments.end() ? std::nullopt : std::optional<QString>(it->second);
        };
        f.clock = [this] { return clock; };
        // Does not sleep. It notes the requested length and then runs onPause, which is where a
        // test changes files between the provider's first and second look.
        f.pause = [this](double seconds) {
            pauses.push_back(seconds);
            if (onPause)
                onPause();
        };
        ClaudeCodeProvider::Options o;
        o.recordsHostIDs = recordsHostIDs;
        o.workspace = &workspace;
        // The returned text matters as well as the call: the focus test expects to find it in the
        // log.
        o.reveal = [this](const Session& s) {
            revealed.push_back(s.id);
            return QStringLiteral("raised window for ") + s.id;
        };
        o.tidyQueue = &queue;
        provider = std::make_unique<ClaudeCodeProvider>(home.paths(), f, o);
    }

    // A live record of a running session; returns its pid.
    std::int32_t record(std::int32_t pid, const QString& id,
                        std::initializer_list<std::pair<QString, QJsonValue>> extra = {},
                        Date started = now - 60, bool isLive = true)
    {
        // Rewrites the file if the pid already has one. A later call with isLive false does not
        // take the pid out of live again, so a test that reuses pids has to clear the sets itself.
        test::writeRegistryFile(home, pid, test::registryRecord(pid, id, started, extra));
        if (isLive)
            live.insert(pid);
        // Done for records that are not live too. A record whose process is gone altogether needs
        // an explicit erase from exists afterwards.
        exists.insert(pid);
        return pid;
    }

    // Removes the registry file together with its process, the state after a session has ended in
    // an orderly way.
    void removeRecord(std::int32_t pid)
    {
        QFile::remove(home.path() + QStringLiteral("/.claude/sessions/%1.json").arg(pid));
        live.erase(pid);
        exists.erase(pid);
    }

    // Empty bytes stand for "any content": one user line dated now - 30. A test that sees now - 30
    // as the last activity got it from here, and an empty transcript cannot be made with this
    // helper.
    QString transcript(const QString& cwd, const QString& id, const QByteArray& bytes = {})
    {
        return test::writeTranscript(
            home, cwd, id,
            bytes.isEmpty() ? test::userLine(QStringLiteral("hi"), iso(now - 30)) : bytes);
    }

    // Content that is not a JSON object gives an empty object, so a check that a key is absent
    // says little unless the same test also shows that other keys are present.
    QJsonObject storeFile(const QString& name)
    {
        return QJsonDocument::fromJson(home.read(home.paths().storeFile(name))).object();
    }

    test::TempHome home;
    std::set<std::int32_t> live;
    std::set<std::int32_t> exists;
    // False plays a system whose process table cannot be used, where an empty live set proves
    // nothing about the sessions.
    bool processesVisible = true;
    // The start of the source window, one day back. Finished or idle sessions have to be later
    // than this to stay on the board.
    Date cutoff = now - 86400;
    // The provider's idea of the present. It starts at now, and tests move it forward while the
    // times in their files stay fixed.
    Date clock = now;
    std::map<std::int32_t, QString> environments;
    std::vector<std::int32_t> asked;
    std::vector<double> pauses;
    std::function<void()> onPause;
    test::FakeWorkspaceForActions workspace;
    std::vector<QString> revealed;
    FakeQueue queue;
    // Declared last so that it is destroyed first: it holds pointers to workspace and queue, and
    // functions that read the other fields.
    std::unique_ptr<ClaudeCodeProvider> provider;
};

// An ordinary project folder. It lies outside the home's .t3 folder and does not look like a title
// helper's folder, so it never rules a record out by itself.
const QString work = QStringLiteral("/home/u/app");

} // namespace

// Three things rule a record out: a kind other than "bg" or "interactive" when one is given, a
// name or folder of a title helper, and the t3-code entrypoint combined with a folder in the
// home's .t3.
TEST_F(ClaudeCodeProviderTest, WhichRecordsAreWork)
{
    const QString t3Folder = home.path() + QStringLiteral("/.t3");
    const auto r = [](std::optional<QString> kind, std::optional<QString> name,
                      std::optional<QString> cwd, std::optional<QString> entrypoint) {
        ClaudeCodeRecord record;
        record.kind = kind;
        record.name = name;
        record.cwd = cwd;
        record.entrypoint = entrypoint;
        return record;
    };
    const std::optional<QString> none;
    const QString t3 = QStringLiteral("t3-code");
    // Near misses sit beside the rule they test. "Interactive" fails because case counts. A folder
    // named .t3x passes although its path begins with the text of .t3, so the folder rule has to
    // compare whole path parts.
    const struct {
        ClaudeCodeRecord record;
        bool work;
    } cases[] = {
        {r(none, none, none, none), true},
        {r(QStringLiteral("bg"), none, work, none), true},
        {r(QStringLiteral("interactive"), none, work, none), true},
        {r(QStringLiteral("print"), none, work, none), false},
        {r(QStringLiteral("Interactive"), none, work, none), false},
        {r(none, QStringLiteral("t3code-claude-title-1"), work, none), false},
        {r(none, none, QStringLiteral("/tmp/t3code-claude-title-9"), none), false},
        {r(none, none, t3Folder, t3), false},
        {r(none, none, t3Folder + QStringLiteral("/worktrees/a"), t3), false},
        {r(none, none, t3Folder + QStringLiteral("x"), t3), true},
        {r(none, none, t3Folder, QStringLiteral("cli")), true},
        {r(none, none, work, t3), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(provider->isWork(c.record), c.work)
            << c.record.cwd.value_or(QString()).toStdString();
}

// Records with the same session id become one session. The record with the latest status time
// gives the pid, host and status, with the start time standing in where no status time exists,
// while editor and bridge details may come from a record that lost. The result is ordered by id:
// "a" comes out first although "b" was passed first.
TEST_F(ClaudeCodeProviderTest, MergesTheRecordsOfOneSession)
{
    // Both times are milliseconds since the Unix epoch, as in the registry, so 1000 means one
    // second after it.
    const auto rec = [](std::int32_t pid, const char* id, double started,
                        std::optional<double> status, const char* entrypoint) {
        ClaudeCodeRecord r;
        r.pid = pid;
        r.sessionId = QString::fromLatin1(id);
        r.startedAt = started;
        r.statusUpdatedAt = status;
        r.entrypoint = QString::fromLatin1(entrypoint);
        r.cwd = work;
        return r;
    };
    ClaudeCodeRecord cli = rec(10, "b", 1000, 5000, "cli");
    cli.hostSessionId = QStringLiteral("local_host");
    cli.status = QStringLiteral("waiting");
    cli.waitingFor = QStringLiteral("permission");
    ClaudeCodeRecord code = rec(11, "b", 2000, std::nullopt, "claude-vscode");
    code.bridgeSessionId = QStringLiteral("bridge");
    // The capital letter is deliberate: status words are matched exactly, so this one is unknown.
    // It does not show in the merged session because the other record wins there, but it does when
    // this record is merged alone.
    code.status = QStringLiteral("Busy");
    ClaudeCodeRecord older = rec(12, "a", 3000, std::nullopt, "cli");
    older.name = QStringLiteral("first");
    // Its status time of 3000 equals the start time of the record before it, which has no status
    // time. The keys tie, and the order of the input has to decide.
    ClaudeCodeRecord tie = rec(13, "a", 1000, 3000, "cli");
    tie.name = QStringLiteral("second");

    const std::vector<Session> sessions = provider->merged({cli, code, older, tie});
    ASSERT_EQ(ids(sessions), (QStringList{"a", "b"}));
    const Session& a = sessions[0];
    EXPECT_EQ(a.processID, 12); // equal keys: the one listed first
    EXPECT_EQ(a.title, QStringLiteral("first"));
    EXPECT_EQ(a.editorProcessID, std::nullopt);
    const Session& b = sessions[1];
    EXPECT_EQ(b.providerID, QStringLiteral("claude-code"));
    EXPECT_EQ(b.processID, 10); // 5000 beats 2000
    EXPECT_EQ(b.host, SessionHost::terminal);
    EXPECT_EQ(b.status, SessionStatus::waiting);
    EXPECT_EQ(b.waitingFor, QStringLiteral("permission"));
    EXPECT_EQ(b.startedAt, Date::fromUnixMillis(1000));
    EXPECT_EQ(b.statusUpdatedAt, Date::fromUnixMillis(5000));
    // Taken from the claude-vscode record even though the terminal record won. Session "a" has no
    // such record and therefore no editor process.
    EXPECT_EQ(b.editorProcessID, 11);
    EXPECT_EQ(b.hostSessionID, QStringLiteral("bridge")); // a bridge id wins over a host id
    EXPECT_EQ(b.workingDirectory, work);

    // An unknown status reads as idle.
    EXPECT_EQ(provider->merged({code})[0].status, SessionStatus::idle);
}

// Order of titles: a custom title from the transcript, then the record's name, then the AI title.
// A name marked "derived" drops behind the AI title and is used only when the transcript offers
// nothing, which is the one case that sets titleIsDerived.
TEST_F(ClaudeCodeProviderTest, TitlesFromTheTranscriptAndTheRecord)
{
    const QByteArray ai = test::titleLine("ai-title", "aiTitle", QStringLiteral("AI title"));
    const QByteArray custom =
        test::titleLine("custom-title", "customTitle", QStringLiteral("Mine"));
    const std::optional<QString> derived = QStringLiteral("derived");
    const struct {
        QByteArray transcript;
        std::optional<QString> nameSource;
        std::optional<QString> title;
        bool derived;
    } cases[] = {
        {ai, derived, QStringLiteral("AI title"), false},
        {QByteArray(), derived, QStringLiteral("record name"), true},
        {ai, std::nullopt, QStringLiteral("record name"), false},
        {ai + custom, std::nullopt, QStringLiteral("Mine"), false},
        {ai + custom, QStringLiteral("user"), QStringLiteral("Mine"), false},
    };
    int n = 0;
    for (const auto& c : cases) {
        ClaudeCodeRecord r;
        r.pid = 1;
        // A new id for each row, so that a transcript written for an earlier row cannot lend its
        // title to a later one.
        r.sessionId = uuid(++n);
        r.cwd = work;
        r.name = QStringLiteral("record name");
        r.nameSource = c.nameSource;
        // The helper would replace empty bytes with a default line, so the row without a
        // transcript has to skip the call.
        if (!c.transcript.isEmpty())
            transcript(work, r.sessionId, c.transcript);
        const Session s = provider->merged({r}).at(0);
        EXPECT_EQ(s.title, c.title) << n;
        EXPECT_EQ(s.titleIsDerived, c.derived) << n;
    }
}

TEST_F(ClaudeCodeProviderTest, ShowsOnlyLiveRecordsWithTheirStatusAndTitles)
{
    record(100, uuid(1),
           {{"cwd", work},
            {"status", "waiting"},
            {"waitingFor", "approve Bash"},
            {"statusUpdatedAt", (now - 10).toUnix() * 1000},
            {"name", "named"}});
    // Left out because its process is not live, although the record says busy.
    record(101, uuid(2), {{"cwd", work}, {"status", "busy"}}, now - 60, /*isLive=*/false);
    // Left out although it is live: a t3-code record inside the .t3 folder does not count as work.
    record(102, uuid(3),
           {{"cwd", home.path() + QStringLiteral("/.t3")}, {"entrypoint", "t3-code"}});
    transcript(work, uuid(1));

    const ProviderSnapshot snapshot = provider->read();
    EXPECT_FALSE(snapshot.degraded);
    ASSERT_EQ(ids(snapshot.sessions), QStringList{uuid(1)});
    const Session& s = snapshot.sessions[0];
    EXPECT_EQ(s.status, SessionStatus::waiting);
    EXPECT_EQ(s.waitingFor, QStringLiteral("approve Bash"));
    EXPECT_EQ(s.title, QStringLiteral("named"));
    // The transcript's only line is dated now - 30. The later status time, now - 10, does not
    // count as activity.
    EXPECT_EQ(s.lastActivityAt, now - 30);
    EXPECT_EQ(provider->watchPaths(),
              QStringList{home.path() + QStringLiteral("/.claude/sessions")});
}

TEST_F(ClaudeCodeProviderTest, WithoutALiveRecordTheFallbackNeedsAnUnusableProcessTable)
{
    record(100, uuid(1), {{"status", "busy"}}, now - 60, false);
    record(101, uuid(2), {{"status", "busy"}, {"entrypoint", "t3-code"}}, now - 60, false);
    // Gives the process a thread to find, so that the empty asked list at the end means nobody
    // looked, not that there was nothing to learn.
    environments[101] = threadOf(2);

    EXPECT_TRUE(provider->read().sessions.empty());

    // From here a missing process is no evidence, so the same two records are shown as they stand.
    processesVisible = false;
    EXPECT_EQ(ids(provider->read().sessions), (QStringList{uuid(1), uuid(2)}));
    EXPECT_TRUE(asked.empty()); // the T3 Code bookkeeping gets no records then
}

TEST_F(ClaudeCodeProviderTest, VSCodePanelsWithoutATranscriptAreLeftOut)
{
    const QString other = QStringLiteral("/home/u/other");
    const QString fresh = QStringLiteral("/home/u/fresh");
    // Has no transcript while its project folder exists, so this is the one panel to be left out.
    record(100, uuid(1), {{"cwd", work}, {"entrypoint", "claude-vscode"}, {"status", "busy"}});
    record(101, uuid(2), {{"cwd", other}, {"entrypoint", "claude-vscode"}, {"status", "busy"}});
    // No project folder exists for this path, so the missing transcript is not held against the
    // panel and it stays.
    record(102, uuid(3), {{"cwd", fresh}, {"entrypoint", "claude-vscode"}, {"status", "busy"}});
    record(103, uuid(4), {{"cwd", work}, {"entrypoint", "cli"}, {"status", "busy"}});
    // The project folder of `work` exists, but holds only another session's transcript.
    transcript(work, uuid(4));
    transcript(other, uuid(2));
    EXPECT_EQ(ids(provider->read().sessions), (QStringList{uuid(2), uuid(3), uuid(4)}));
}

TEST_F(ClaudeCodeProviderTest, IdleSessionsLeaveWithTheSourceWindow)
{
    // Idle for two days with a window of one day, so it leaves the board. Registry times are in
    // milliseconds, hence the factor 1000.
    record(100, uuid(1),
           {{"status", "idle"}, {"statusUpdatedAt", (now - 2 * 86400).toUnix() * 1000}},
           now - 3 * 86400);
    // Started a week ago, yet it stays: the window applies to idle sessions, and this one waits
    // for the user.
    record(101, uuid(2), {{"status", "waiting"}}, now - 7 * 86400);
    // Started before the window but turned idle an hour ago. The status time decides, not the
    // start.
    record(102, uuid(3), {{"status", "idle"}, {"statusUpdatedAt", (now - 3600).toUnix() * 1000}},
           now - 3 * 86400);
    EXPECT_EQ(ids(provider->read().sessions), (QStringList{uuid(2), uuid(3)}));
    // Still offered to search.
    EXPECT_EQ(provider->history().size(), 3u);
}

// Both sessions are live and busy, but only the id that begins with local_ reaches the file. The
// bridge_ id is not recorded.
TEST_F(ClaudeCodeProviderTest, RecordsHostIDsOfTheShownSessions)
{
    record(100, uuid(1), {{"hostSessionId", "local_abc"}, {"status", "busy"}});
    record(101, uuid(2), {{"hostSessionId", "bridge_x"}, {"status", "busy"}});
    provider->read();
    // This variable hides the ids() helper for the rest of the test.
    const QJsonObject ids = storeFile(QStringLiteral("host-ids.json"));
    EXPECT_EQ(ids, (QJsonObject{{uuid(1), "local_abc"}}));
}

TEST_F(ClaudeCodeProviderTest, LearnsT3CodeThreadsOfLiveRecordsOnce)
{
    record(100, uuid(1), {{"entrypoint", "t3-code"}, {"cwd", work}, {"status", "busy"}});
    record(101, uuid(2), {{"entrypoint", "cli"}, {"cwd", work}, {"status", "busy"}});
    // Has no entry in environments: it is asked once, yields no thread, and must not be asked
    // again on the next read.
    record(102, uuid(3), {{"entrypoint", "t3-code"}, {"cwd", work}, {"status", "busy"}});
    // Its process is asked and does have a thread, but a session id that is no UUID is not written
    // to the store.
    record(103, QStringLiteral("Not-A-UUID"), {{"entrypoint", "t3-code"}, {"status", "busy"}});
    environments[100] = threadOf(1);
    environments[101] = threadOf(2);
    environments[103] = threadOf(3);

    provider->read();
    // Compared as a set because the order of asking is not part of the contract. The cli record is
    // not among them.
    EXPECT_EQ(std::set<std::int32_t>(asked.begin(), asked.end()),
              (std::set<std::int32_t>{100, 102, 103}));
    EXPECT_EQ(storeFile(QStringLiteral("t3-threads.json")), (QJsonObject{{uuid(1), threadOf(1)}}));

    // A known link is not asked again, and a process that had no thread id is not read again
    // while its record stays.
    asked.clear();
    provider->read();
    EXPECT_TRUE(asked.empty());
    // A provider made without stores learns nothing.
    remake(false);
    // Process 102 now has a thread and still no stored link, so a provider that learned links
    // would have a reason to ask.
    environments[102] = threadOf(9);
    provider->read();
    EXPECT_TRUE(asked.empty());
}

// Follows one session through its whole life. The entry is written while the idle process still
// runs, since nothing could be read from the process or its record afterwards. Once the record is
// gone the board shows the session from that entry, and a busy record removes the entry again.
TEST_F(ClaudeCodeProviderTest, KeepsAFinishedT3CodeSessionOnTheBoard)
{
    const QString id = uuid(1);
    record(100, id,
           {{"entrypoint", "t3-code"},
            {"cwd", work},
            {"status", "idle"},
            {"name", "thread title"},
            {"statusUpdatedAt", (now - 100).toUnix() * 1000}},
           now - 600);
    environments[100] = threadOf(1);
    transcript(work, id, test::userLine(QStringLiteral("go"), iso(now - 50)));

    ASSERT_EQ(ids(provider->read().sessions), QStringList{id});
    const QJsonObject entry = storeFile(QStringLiteral("t3-finished.json")).value(id).toObject();
    // The transcript's last line at now - 50 gives the finish time, not the older status time at
    // now - 100.
    EXPECT_EQ(entry.value(QStringLiteral("finishedAt")).toDouble(), (now - 50).seconds);
    EXPECT_EQ(entry.value(QStringLiteral("title")).toString(), QStringLiteral("thread title"));

    removeRecord(100);
    // Moves the clock to show that the kept times come from the entry: the session still reports
    // now - 50, not the time of this read.
    clock = now + 60;
    const ProviderSnapshot after = provider->read();
    ASSERT_EQ(ids(after.sessions), QStringList{id});
    const Session& kept = after.sessions[0];
    EXPECT_EQ(kept.host, SessionHost::t3Code);
    EXPECT_EQ(kept.status, SessionStatus::idle);
    EXPECT_EQ(kept.statusUpdatedAt, now - 50);
    EXPECT_EQ(kept.startedAt, now - 600);
    EXPECT_EQ(kept.title, QStringLiteral("thread title"));
    EXPECT_EQ(kept.processID, std::nullopt);
    EXPECT_EQ(kept.lastActivityAt, now - 50);
    const std::vector<HistoricSession> history = provider->history();
    ASSERT_EQ(history.size(), 1u);
    EXPECT_FALSE(history[0].isRunning);
    EXPECT_EQ(history[0].entrypoint, QStringLiteral("t3-code"));
    // The history entry carries the thread id from the link store, because there is no process
    // left to ask.
    EXPECT_EQ(history[0].t3ThreadID, threadOf(1));
    EXPECT_EQ(history[0].lastActive, now - 50);

    // Running busy again removes the entry.
    record(100, id, {{"entrypoint", "t3-code"}, {"cwd", work}, {"status", "busy"}}, now - 600);
    provider->read();
    EXPECT_FALSE(storeFile(QStringLiteral("t3-finished.json")).contains(id));
}

TEST_F(ClaudeCodeProviderTest, AnIdleT3CodeSessionWithoutAFolderKeepsItsEntry)
{
    const QString id = uuid(1);
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(QJsonObject{{id, threadOf(1)}}).toJson());
    // The record below has no cwd, so there is no folder to build a new entry from. The read has
    // to leave this one as it is instead of replacing or dropping it.
    const QJsonObject old{
        {"folder", "/old"}, {"titleIsDerived", true}, {"startedAt", 1.0}, {"finishedAt", 2.0}};
    home.write(QStringLiteral(".local/share/Purrlot/t3-finished.json"),
               QJsonDocument(QJsonObject{{id, old}}).toJson());
    record(100, id, {{"entrypoint", "t3-code"}, {"status", "idle"}});
    provider->read();
    EXPECT_EQ(T3KeptSessions::at(T3KeptSessions::file(home.paths())).store().value(id)->folder,
              QStringLiteral("/old"));
}

TEST_F(ClaudeCodeProviderTest, KeptSessionsAreChosenAndPruned)
{
    // 25 showable entries, two entries sharing one thread, one whose thread a running session
    // holds, one on the cutoff, one without a transcript, one with a key that is no UUID.
    QJsonObject threads;
    QJsonObject finished;
    // A key replaces the id made from n, while n still goes into the title. The entries carry no
    // title of their own, so the titles seen later come from these transcripts.
    const auto add = [&](int n, Date finishedAt, int thread, bool withTranscript = true,
                         const QString& key = QString()) {
        const QString id = key.isEmpty() ? uuid(n) : key;
        threads.insert(id, threadOf(thread));
        finished.insert(id, QJsonObject{{"folder", work}, {"finishedAt", finishedAt.seconds}});
        if (withTranscript)
            transcript(work, id,
                       test::titleLine("ai-title", "aiTitle", QStringLiteral("AI %1").arg(n)));
    };
    for (int n = 1; n <= 25; ++n)
        add(n, now - 1000 * n, n);
    add(30, now - 500, 31);   // same thread as 31, later: shown
    add(31, now - 400, 31);   // later still: shown; so 30 is dropped
    add(32, now - 300, 40);   // thread held by the running session 40
    add(33, now - 86400, 33); // past the cap and on the cutoff
    add(34, now - 200, 34, false);
    add(0, now - 100, 35, true, QStringLiteral("NOT-A-UUID"));
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(threads).toJson());
    home.write(QStringLiteral(".local/share/Purrlot/t3-finished.json"),
               QJsonDocument(finished).toJson());
    // The running session needs a link but no finished entry. With the link in the store, thread
    // 40 counts as taken, which removes entry 32.
    threads.insert(uuid(40), threadOf(40));
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(threads).toJson());
    record(140, uuid(40), {{"entrypoint", "t3-code"}, {"cwd", work}, {"status", "busy"}});

    const std::vector<Session> sessions = provider->read().sessions;
    // One running session plus the cap of 20 kept ones.
    ASSERT_EQ(sessions.size(), 21u);
    EXPECT_EQ(sessions[0].id, uuid(40));
    const std::vector<Session> kept(sessions.begin() + 1, sessions.end());
    // The newest entry that qualifies is 31, finished 400 seconds ago. Then come 1 to 19, finished
    // 1000 to 19000 seconds ago, which makes 20. Entry 20, at 20000 seconds, is the first one over
    // the cap.
    QStringList expected{uuid(31)};
    for (int n = 1; n <= 19; ++n)
        expected.append(uuid(n));
    expected.sort();
    EXPECT_EQ(ids(kept), expected); // ordered by id, not by finish time
    EXPECT_EQ(kept[0].title, QStringLiteral("AI 1"));
    EXPECT_FALSE(kept[0].titleIsDerived);

    // The read also writes its choice back: entries that were not shown are removed from the file,
    // not just hidden.
    const QJsonObject file = storeFile(QStringLiteral("t3-finished.json"));
    EXPECT_EQ(file.size(), 20);
    EXPECT_FALSE(file.contains(uuid(30)));
    EXPECT_FALSE(file.contains(uuid(32)));
    EXPECT_FALSE(file.contains(uuid(33)));
    EXPECT_FALSE(file.contains(uuid(34)));
    EXPECT_FALSE(file.contains(QStringLiteral("NOT-A-UUID")));
    EXPECT_FALSE(file.contains(uuid(20)));
}

TEST_F(ClaudeCodeProviderTest, AKeptSessionWithoutAnyTitleIsDerived)
{
    const QString id = uuid(1);
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(QJsonObject{{id, threadOf(1)}}).toJson());
    // One bad member beside it does not stop it from loading.
    home.write(
        QStringLiteral(".local/share/Purrlot/t3-finished.json"),
        QJsonDocument(
            QJsonObject{{id, QJsonObject{{"folder", work}, {"finishedAt", (now - 10).seconds}}},
                        {uuid(2), QJsonObject{{"folder", 3}, {"finishedAt", 1.0}}}})
            .toJson());
    // The default transcript holds a user line and no title line, and the entry has no title
    // either. The title therefore stays empty, and titleIsDerived is true even so.
    transcript(work, id);
    const std::vector<Session> sessions = provider->read().sessions;
    ASSERT_EQ(ids(sessions), QStringList{id});
    EXPECT_EQ(sessions[0].title, std::nullopt);
    EXPECT_TRUE(sessions[0].titleIsDerived);
}

// Titles and waiting reasons go to tiles: a live record's and a kept T3 Code session's
// come out without controls, bidi overrides or floods (the kept file may predate cleaning).
TEST_F(ClaudeCodeProviderTest, HostileTitlesComeOutClean)
{
    // Hides the fixture's live set inside this test only; record() still fills the set.
    const QString live = uuid(1);
    record(100, live,
           {{"cwd", work},
            {"status", "waiting"},
            {"name", test::hostileTitle()},
            {"nameSource", "user"},
            {"waitingFor", test::hostileTitle()}});
    transcript(work, live);
    const QString kept = uuid(2);
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(QJsonObject{{kept, threadOf(2)}}).toJson());
    // Written straight to the file, so the text has not passed through whatever cleaning happens
    // when an entry is saved. It has to be cleaned on the way out.
    home.write(QStringLiteral(".local/share/Purrlot/t3-finished.json"),
               QJsonDocument(QJsonObject{{kept, QJsonObject{{"folder", work},
                                                            {"finishedAt", (now - 10).seconds},
                                                            {"title", test::hostileTitle()}}}})
                   .toJson());
    transcript(work, kept);

    const std::vector<Session> sessions = provider->read().sessions;
    ASSERT_EQ(sessions.size(), 2u);
    for (const Session& s : sessions) {
        SCOPED_TRACE(s.id.toStdString());
        EXPECT_EQ(s.title, test::cleanHostileTitle());
        // Only the live session has a waiting reason to compare.
        if (s.id == live) {
            EXPECT_EQ(s.waitingFor, test::cleanHostileTitle());
        }
    }
}

// A link goes only if its session has no transcript and was not part of the read. Of the three,
// inRead is protected by its live record and listed by its transcript, which leaves gone.
TEST_F(ClaudeCodeProviderTest, TidiesThreadLinksAtMostEverySixHours)
{
    const QString inRead = uuid(1);
    const QString gone = uuid(2);
    const QString listed = uuid(3);
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(
                   QJsonObject{{inRead, threadOf(1)}, {gone, threadOf(2)}, {listed, threadOf(3)}})
                   .toJson());
    record(100, inRead, {{"status", "busy"}, {"cwd", work}});
    // The reference is taken once and stays valid, so the test sees here what the provider's
    // tidying changes later.
    T3ThreadStore& store = T3ThreadStore::at(T3ThreadStore::file(home.paths()));

    // With no transcript at all nothing is removed.
    provider->read();
    // The very first read schedules a tidy. The work is only queued, so the links are untouched
    // until runAll().
    ASSERT_EQ(queue.work.size(), 1u);
    queue.runAll();
    EXPECT_EQ(store.all().size(), 3);

    // One transcript is enough to show that the transcripts can be found, so from now on a missing
    // one counts as evidence.
    transcript(work, listed);
    clock = now + 1;
    provider->read();
    EXPECT_TRUE(queue.work.empty()); // not due yet

    // Exactly one interval after the first tidy is already due; one second after it was not.
    clock = now + ClaudeCodeProvider::tidyEvery;
    provider->read();
    ASSERT_EQ(queue.work.size(), 1u);
    queue.runAll();
    EXPECT_EQ(QSet<QString>(store.all().keyBegin(), store.all().keyEnd()),
              (QSet<QString>{inRead, listed}));
    EXPECT_EQ(storeFile(QStringLiteral("t3-threads.json")).size(), 2);
}

// Covers the two ways to focus: a T3 Code session opens a link to its thread, any other session
// here goes to the reveal function. Both leave a line in the log, which is read at the end.
TEST_F(ClaudeCodeProviderTest, FocusRevealsTheThreadOrTheWindow)
{
    QTemporaryDir logs;
    PurrlotLog::testing::setFolder(logs.path());
    QFile marker(logs.path() + QStringLiteral("/purrlot.debug"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();

    const QString environment = QStringLiteral("9f8e7d6c-0000-4000-8000-000000000001");
    home.write(QStringLiteral(".t3/userdata/environment-id"), environment.toUtf8());
    // Makes the fake workspace know an application for the t3code scheme.
    workspace.handlers.emplace(QStringLiteral("t3code"),
                               AppInfo{QStringLiteral("com.t3tools.t3code"), {}, {}});
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(QJsonObject{{uuid(1), threadOf(1)}}).toJson());

    Session t3;
    t3.id = uuid(1);
    t3.title = QStringLiteral("Fix it");
    t3.host = SessionHost::t3Code;
    provider->focus(t3);
    ASSERT_EQ(workspace.opened.size(), 1);
    EXPECT_EQ(workspace.opened[0],
              QStringLiteral("t3code://threads/") + environment + u'/' + threadOf(1));

    // Without a stored link the thread is read from the session's process.
    Session fromProcess = t3;
    fromProcess.id = uuid(2);
    // There is no registry file for this pid. Being live and having a thread in environments is
    // enough for focus to find the thread.
    fromProcess.processID = 77;
    live.insert(77);
    environments[77] = threadOf(2);
    provider->focus(fromProcess);
    ASSERT_EQ(workspace.opened.size(), 2);
    EXPECT_TRUE(workspace.opened[1].endsWith(threadOf(2)));

    // Has no title, so its log line names it by the id "t".
    Session terminal;
    terminal.id = QStringLiteral("t");
    terminal.host = SessionHost::terminal;
    provider->focus(terminal);
    EXPECT_EQ(revealed, std::vector<QString>{QStringLiteral("t")});

    QFile log(logs.path() + QStringLiteral("/purrlot.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log shortens the thread to its first group, 7e7e7e7e, and gives the reveal function's
    // text word for word.
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(
        text.contains(QStringLiteral("focus Fix it: asked T3 Code to open thread 7e7e7e7e")));
    EXPECT_TRUE(text.contains(QStringLiteral("focus t: raised window for t")));
    // The log folder is not part of the fixture, so it has to be changed back here or later tests
    // would inherit a deleted temporary folder.
    PurrlotLog::testing::setFolder(QString());
}

// A missing registry folder is a normal state and not a failure: the snapshot is empty but not
// degraded, and history() may be called before the first read.
TEST_F(ClaudeCodeProviderTest, NoRegistryGivesOnlyTheKeptSessions)
{
    EXPECT_TRUE(provider->history().empty());
    const ProviderSnapshot snapshot = provider->read();
    EXPECT_TRUE(snapshot.sessions.empty());
    EXPECT_FALSE(snapshot.degraded);
    EXPECT_TRUE(provider->history().empty());
}

TEST_F(ClaudeCodeProviderTest, KeptSessionsEndWithTheSourceWindowOrAfterAWeek)
{
    QJsonObject threads;
    QJsonObject finished;
    const auto add = [&](int n, Date finishedAt) {
        threads.insert(uuid(n), threadOf(n));
        finished.insert(uuid(n), QJsonObject{{"folder", work}, {"finishedAt", finishedAt.seconds}});
        transcript(work, uuid(n));
    };
    // The cutoff itself is outside the window. One second later, as in the next entry, is inside.
    add(1, now - 86400);     // exactly on the one-day cutoff
    add(2, now - 86399);     // just inside
    add(3, now - 2 * 86400); // two days ago
    home.write(QStringLiteral(".local/share/Purrlot/t3-threads.json"),
               QJsonDocument(threads).toJson());
    home.write(QStringLiteral(".local/share/Purrlot/t3-finished.json"),
               QJsonDocument(finished).toJson());

    EXPECT_EQ(ids(provider->read().sessions), QStringList{uuid(2)});
    EXPECT_EQ(storeFile(QStringLiteral("t3-finished.json")).keys(), QStringList{uuid(2)});

    // With every session in the window, a week is the limit.
    cutoff = Date::distantPast();
    // Later entries go in through the shared stores instead of the files, as the provider has
    // already used both by now.
    T3KeptSessions::Store& store = T3KeptSessions::at(T3KeptSessions::file(home.paths())).store();
    // Start and finish are both exactly seven days back, which is already too old. The entry for
    // uuid(4) below is one second younger and stays.
    store.set(T3KeptSessions::Entry{work, std::nullopt, true, now - 7 * 86400, now - 7 * 86400},
              uuid(5));
    T3ThreadStore::at(T3ThreadStore::file(home.paths())).record(uuid(5), threadOf(5));
    T3ThreadStore::at(T3ThreadStore::file(home.paths())).record(uuid(4), threadOf(4));
    store.set(
        T3KeptSessions::Entry{work, std::nullopt, true, now - 7 * 86400 + 1, now - 7 * 86400 + 1},
        uuid(4));
    transcript(work, uuid(4));
    transcript(work, uuid(5));
    // Entries 1 and 3 are less than a week old but do not return with the wider window, because
    // the first read removed them for good.
    EXPECT_EQ(ids(provider->read().sessions), (QStringList{uuid(2), uuid(4)}));
    EXPECT_FALSE(store.value(uuid(5)));
}

// Checks how registryCheck() decides. A live record means running, even beside a reused pid or a
// torn file. Without one, a reused pid or a file that stays torn while its process exists leaves
// the answer uncertain, and otherwise the session is not running.
TEST_F(ClaudeCodeProviderTest, RegistryCheck)
{
    const QString id = uuid(1);
    const QString torn = home.path() + QStringLiteral("/.claude/sessions/999.json");
    // Breaks off inside the session id, so the file neither parses nor tells which session it
    // belongs to.
    const QByteArray half = R"({"pid":999,"sessionId":")";
    // A torn file that stays torn is left by a crash when its process is gone, and may be the
    // session's own record caught mid-rewrite when its process runs.
    enum class Torn { no, once, twice, twiceProcessGone };
    using K = RegistryCheck::Kind;
    const struct Row {
        const char* name;
        std::vector<std::pair<std::int32_t, bool>> processes; // pid, live (else reused)
        Torn tornFile;
        K expected;
        std::optional<std::int32_t> runningPid;
        std::size_t pauses;
    } rows[] = {
        {"running", {{100, true}}, Torn::no, K::running, 100, 0},
        {"pid reused", {{100, false}}, Torn::no, K::uncertain, std::nullopt, 0},
        {"no such process", {}, Torn::no, K::notRunning, std::nullopt, 0},
        {"torn then fixed", {}, Torn::once, K::notRunning, std::nullopt, 1},
        {"torn then fixed, running", {{100, true}}, Torn::once, K::running, 100, 1},
        {"torn twice", {}, Torn::twice, K::uncertain, std::nullopt, 1},
        {"torn, its process gone", {}, Torn::twiceProcessGone, K::notRunning, std::nullopt, 0},
        {"torn, its process gone, running",
         {{100, true}},
         Torn::twiceProcessGone,
         K::running,
         100,
         0},
        {"one live, one reused", {{100, false}, {101, true}}, Torn::no, K::running, 101, 0},
    };
    for (const Row& row : rows) {
        // All rows share one home and one session id, so files and pids of the previous row have
        // to go first.
        QDir(home.path() + QStringLiteral("/.claude/sessions")).removeRecursively();
        live.clear();
        exists.clear();
        pauses.clear();
        // Every row starts with a record whose process is gone, neither live nor existing. Rows
        // that list pid 100 write the same record again and bring the process back.
        record(100, id, {{"cwd", work}, {"status", "waiting"}, {"name", "the title"}}, now - 60,
               false);
        exists.erase(100);
        for (const auto& [pid, isLive] : row.processes) {
            record(pid, id, {{"cwd", work}, {"status", "waiting"}, {"name", "the title"}}, now - 60,
                   isLive);
        }
        if (row.tornFile != Torn::no)
            home.write(QStringLiteral(".claude/sessions/999.json"), half);
        // Only an existing process 999 makes the torn file worth a second look. Without it no
        // pause is expected, and the file does not affect the answer.
        if (row.tornFile == Torn::once || row.tornFile == Torn::twice)
            exists.insert(999);
        // Runs between the two looks. Removing the file plays the rewrite that has finished; in
        // the other rows the file stays torn. The function refers to the current row, so each pass
        // sets it anew.
        onPause = [&] {
            if (row.tornFile == Torn::once)
                QFile::remove(torn);
        };
        const RegistryCheck check = provider->registryCheck(id, 0.1);
        EXPECT_EQ(check.kind, row.expected) << row.name;
        // At most one retry takes place, and it happens even when a live record was there from the
        // start, as in "torn then fixed, running".
        EXPECT_EQ(pauses.size(), row.pauses) << row.name;
        if (!pauses.empty()) {
            EXPECT_EQ(pauses[0], 0.1);
        }
        if (row.runningPid) {
            ASSERT_TRUE(check.session) << row.name;
            // Built as the board builds it.
            EXPECT_EQ(check.session->processID, row.runningPid) << row.name;
            EXPECT_EQ(check.session->title, QStringLiteral("the title"));
            EXPECT_EQ(check.session->status, SessionStatus::waiting);
            // The whole session has to equal the one on the board, not just the fields above. In
            // the row with two pids this also shows that both records merge into one session.
            const std::vector<Session> board = provider->read().sessions;
            ASSERT_EQ(board.size(), 1u);
            EXPECT_EQ(*check.session, board[0]) << row.name;
        }
    }
}
