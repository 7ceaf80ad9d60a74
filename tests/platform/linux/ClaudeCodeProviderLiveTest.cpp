// The Claude Code source over real processes: `sleep` children stand in for Claude Code.
#include "core/base/Clock.h"
#include "core/base/Settings.h"
#include "core/claudecode/ClaudeCodeProvider.h"
#include "platform/linux/ProcEnvironment.h"
#include "platform/linux/ProcProcessTable.h"
#include "support/ClaudeCodeRegistry.h"
#include "support/SleepChild.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Child = test::SleepChild;

// Each test gets a temporary home of its own and a provider that reads it, while pids and start
// times come from the real process table. A test starts children, writes registry records and
// transcripts for them into the home, then calls provider.read() and checks the sessions that come
// back.
class ClaudeCodeProviderLiveTest : public ::testing::Test {
protected:
    ClaudeCodeProviderLiveTest()
        : settings(home.paths().settingsFile()),
          provider(home.paths(),
                   ClaudeCodeProvider::standard(processes, settings, clock,
                                                T3Code::threadOfProcess(ProcEnvironment::variable)),
                   options())
    {
    }

    static ClaudeCodeProvider::Options options()
    {
        ClaudeCodeProvider::Options o;
        o.recordsHostIDs = true;
        return o;
    }

    // A registry record for a running child, started when the child did.
    void record(const Child& child, const QString& id,
                std::initializer_list<std::pair<QString, QJsonValue>> extra)
    {
        // The start time is read from the process table, so the record's pid and start time
        // describe the same live process. A failed assertion leaves only this helper: the calling
        // test goes on, without the record.
        const std::optional<Date> started = processes.startTime(child.pid());
        ASSERT_TRUE(started);
        test::writeRegistryFile(home, child.pid(),
                                test::registryRecord(child.pid(), id, *started, extra));
    }

    // Keeps the order of the sessions, so one comparison with a QStringList checks their ids,
    // number and order together.
    QStringList ids(const std::vector<Session>& sessions)
    {
        QStringList out;
        for (const Session& s : sessions)
            out.append(s.id);
        return out;
    }

    // The order of declaration matters: settings takes its file from home, and provider is built
    // from home, processes, settings and clock. Declared last, provider is also destroyed first,
    // before anything it was given.
    test::TempHome home;
    ProcProcessTable processes;
    SystemClock clock;
    Settings settings;
    ClaudeCodeProvider provider;
};

// Goes both into a record's cwd and to writeTranscript, so that record and transcript name the
// same folder.
const QString work = QStringLiteral("/home/u/app");
const QString sessionA = QStringLiteral("aaaaaaaa-0000-4000-8000-000000000001");
const QString sessionB = QStringLiteral("bbbbbbbb-0000-4000-8000-000000000002");
const QString thread = QStringLiteral("7e7e7e7e-0000-4000-8000-000000000003");

} // namespace

TEST_F(ClaudeCodeProviderLiveTest, ShowsTheLiveRecordAndNotTheDeadOne)
{
    Child running;
    Child gone;
    // Pid and start time are taken while the child still runs; after stop() neither can be asked
    // for.
    const std::int32_t deadPid = gone.pid();
    const std::optional<Date> deadStart = processes.startTime(deadPid);
    gone.stop();
    record(running, sessionA,
           {{"cwd", work},
            {"status", "waiting"},
            {"waitingFor", "approve Edit"},
            {"nameSource", "derived"}});
    // The record left behind holds the pid and start time of a process that did exist, and claims
    // to be busy. The provider has to find out for itself that the process is gone.
    test::writeRegistryFile(home, deadPid,
                            test::registryRecord(deadPid, sessionB, deadStart.value_or(Date::now()),
                                                 {{"cwd", work}, {"status", "busy"}}));
    test::writeTranscript(home, work, sessionA,
                          R"({"type":"ai-title","aiTitle":"Tidy the parser"})"
                          "\n");

    const std::vector<Session> sessions = provider.read().sessions;
    // Fatal on a mismatch, because the checks below index sessions[0].
    ASSERT_EQ(ids(sessions), QStringList{sessionA});
    EXPECT_EQ(sessions[0].status, SessionStatus::waiting);
    EXPECT_EQ(sessions[0].waitingFor, QStringLiteral("approve Edit"));
    EXPECT_EQ(sessions[0].title, QStringLiteral("Tidy the parser"));
    EXPECT_EQ(sessions[0].processID, running.pid());
}

TEST_F(ClaudeCodeProviderLiveTest, ATerminalAndAnEditorRecordMakeOneTile)
{
    Child terminal;
    Child editor;
    // Two live processes with the same session id, told apart by pid and entrypoint.
    record(terminal, sessionA, {{"cwd", work}, {"entrypoint", "cli"}, {"status", "busy"}});
    record(editor, sessionA, {{"cwd", work}, {"entrypoint", "claude-vscode"}, {"status", "busy"}});
    test::writeTranscript(home, work, sessionA,
                          R"({"type":"user"})"
                          "\n");

    const std::vector<Session> sessions = provider.read().sessions;
    ASSERT_EQ(sessions.size(), 1u);
    // The merged session still names the editor's process, although the terminal has a record for
    // it too.
    EXPECT_EQ(sessions[0].editorProcessID, editor.pid());
}

TEST_F(ClaudeCodeProviderLiveTest, AnEditorPanelWithoutATranscriptIsNotShown)
{
    Child editor;
    record(editor, sessionA, {{"cwd", work}, {"entrypoint", "claude-vscode"}, {"status", "busy"}});
    // The transcript is for sessionB, in the same folder. A provider that only looked for some
    // transcript in the folder would wrongly show sessionA.
    test::writeTranscript(home, work, sessionB,
                          R"({"type":"user"})"
                          "\n");
    EXPECT_TRUE(provider.read().sessions.empty());
}

TEST_F(ClaudeCodeProviderLiveTest, AT3CodeSessionIsLinkedAndKeptAfterItsProcessEnds)
{
    // The thread id is set in the child's environment only, not in the record, so the provider has
    // to read it from the running process.
    Child t3({{QStringLiteral("T3CODE_THREAD_ID"), thread}});
    record(t3, sessionA,
           {{"cwd", work}, {"entrypoint", "t3-code"}, {"status", "idle"}, {"name", "Thread one"}});
    test::writeTranscript(home, work, sessionA,
                          R"({"type":"user"})"
                          "\n");

    ASSERT_EQ(ids(provider.read().sessions), QStringList{sessionA});
    // Read after provider.read(), as the links are expected from that read. A missing or malformed
    // file parses to an empty object and fails the comparison, as an extra link would.
    const QJsonObject links =
        QJsonDocument::fromJson(
            home.read(home.paths().storeFile(QStringLiteral("t3-threads.json"))))
            .object();
    EXPECT_EQ(links, (QJsonObject{{sessionA, thread}}));

    t3.stop();
    QFile::remove(home.path() + QStringLiteral("/.claude/sessions/%1.json").arg(t3.pid()));
    // The same provider reads again. The session is still listed with its last status and title,
    // but has no process id.
    const std::vector<Session> after = provider.read().sessions;
    ASSERT_EQ(ids(after), QStringList{sessionA});
    EXPECT_EQ(after[0].host, SessionHost::t3Code);
    EXPECT_EQ(after[0].status, SessionStatus::idle);
    EXPECT_EQ(after[0].processID, std::nullopt);
    EXPECT_EQ(after[0].title, QStringLiteral("Thread one"));
}
