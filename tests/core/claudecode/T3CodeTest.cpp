/*
 * Checks how T3Code tells its own runs from a user's sessions, how it obtains the two ids that
 * make up a thread link, and how it brings a thread to the front. The thread id comes from a
 * variable's bytes, either directly or through a reader that remembers each process; the
 * environment id comes from a file under the home folder. The last test puts both together: a link
 * needs the two ids and a handler, and without them the app itself is raised, activated or
 * started. Each test builds its own home and workspace, but inside a test the steps build on each
 * other, so their order matters.
 */
#include "core/claudecode/T3Code.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(T3Code, OwnRuns)
{
    const QString home = QStringLiteral("/home/u");
    const std::optional<QString> t3 = QStringLiteral("t3-code");
    const std::optional<QString> cli = QStringLiteral("cli");
    const std::optional<QString> none;
    const auto path = [](const char* p) { return std::optional<QString>(QString::fromUtf8(p)); };
    // A title run is recognised by its name or by the last part of its folder, even with the cli
    // entrypoint, while a folder inside .t3 counts only together with the exact, case-sensitive
    // t3-code entrypoint. /home/u/.t3x begins with the same characters as /home/u/.t3 but is
    // another folder, so a bare prefix comparison would fail here.
    const struct {
        std::optional<QString> entrypoint, name, folder;
        bool own;
    } cases[] = {
        {cli, QStringLiteral("t3code-claude-title-abc"), none, true},
        {t3, none, none, false},
        {cli, none, path("/tmp/t3code-claude-title-x1"), true},
        {cli, none, path("/tmp/t3code-claude-title-x1/"), true},
        {none, none, path("/tmp/t3code-claude-title-x1/sub"), false},
        {cli, none, path("/home/u/.t3"), false},
        {none, none, path("/home/u/.t3/worktrees/a"), false},
        {t3, none, path("/home/u/.t3"), true},
        {t3, none, path("/home/u/.t3/worktrees/a"), true},
        {t3, none, path("/home/u/.t3x"), false},
        {t3, none, path("/home/u/projects/app"), false},
        {QStringLiteral("T3-code"), none, path("/home/u/.t3"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T3Code::isOwnRun(c.entrypoint, c.name, c.folder, home), c.own)
            << c.entrypoint.value_or(QString()).toStdString() << " "
            << c.folder.value_or(QString()).toStdString();
    // A home that ends in a slash must give the same answer as one without.
    EXPECT_TRUE(T3Code::isOwnRun(t3, none, path("/home/u/.t3/a"), QStringLiteral("/home/u/")));
}

#include "core/session/Session.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/TempHome.h"

#include <QFile>
#include <QThread>

namespace {

// Ids are matched in lower case only; the letters in both let toUpper() produce a value that must
// be refused.
const QString thread = QStringLiteral("1a2b3c4d-0000-4000-8000-00000000000a");
const QString environment = QStringLiteral("9f8e7d6c-0000-4000-8000-000000000001");

} // namespace

TEST(T3Code, ThreadIDInTheVariablesValue)
{
    const QByteArray value = thread.toUtf8();
    // The variable's value must be exactly an id: unlike the environment file, nothing is trimmed,
    // so one leading space or one stray trailing byte gives no thread.
    const struct {
        std::optional<QByteArray> value;
        std::optional<QString> expected;
    } cases[] = {
        {value, thread},
        {std::nullopt, std::nullopt},
        {QByteArray(), std::nullopt},
        {value.toUpper(), std::nullopt},
        {"not-a-uuid", std::nullopt},
        {" " + value, std::nullopt},
        {value + "\xff", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(T3Code::threadID(c.value), c.expected)
            << c.value.value_or("(none)").toStdString();
}

TEST(T3Code, ThreadReaderReadsEachSightingOnce)
{
    QList<std::int32_t> reads;
    std::map<std::int32_t, std::optional<QString>> environments{{10, thread}, {11, std::nullopt}};
    bool same = true;
    // Both callbacks capture by reference, so flipping same later changes what the reader is told
    // without building a new one, and reads logs every real read.
    T3Code::ThreadReader reader(
        [&](std::int32_t pid) {
            reads.append(pid);
            return environments[pid];
        },
        [&](std::int32_t, Date) { return same; });

    EXPECT_EQ(reader.threadID(10, Date{100}), thread);
    EXPECT_EQ(reader.threadID(10, Date{100}), thread);
    // Finding no thread is remembered as well: pid 11 is asked for twice but read once.
    EXPECT_EQ(reader.threadID(11, Date{100}), std::nullopt);
    EXPECT_EQ(reader.threadID(11, Date{100}), std::nullopt);
    EXPECT_EQ(reads, (QList<std::int32_t>{10, 11}));

    // A reused pid with another start time is another sighting; a process that changed
    // under the read gives nothing, and that is remembered too.
    same = false;
    EXPECT_EQ(reader.threadID(10, Date{900}), std::nullopt);
    same = true;
    EXPECT_EQ(reader.threadID(10, Date{900}), std::nullopt);
    EXPECT_EQ(reads, (QList<std::int32_t>{10, 11, 10}));

    // Keeping pid 10 drops what was known of pid 11. The sighting of 10 at 100 still answers from
    // memory, although 900 was seen after it, while 11 is read a fourth time.
    reader.keep({10});
    EXPECT_EQ(reader.threadID(10, Date{100}), thread);
    reader.threadID(11, Date{100});
    EXPECT_EQ(reads, (QList<std::int32_t>{10, 11, 10, 11}));
}

TEST(T3Code, EnvironmentIDIsCachedUntilTheFileChanges)
{
    test::TempHome home;
    // Asking before the file exists must not fix the answer: the id is found once the file is
    // written.
    EXPECT_EQ(T3Code::environmentID(home.path()), std::nullopt);
    const QString file =
        home.write(QStringLiteral(".t3/userdata/environment-id"), environment.toUtf8() + "\n");
    EXPECT_EQ(T3Code::environmentFile(home.path()), file);
    EXPECT_EQ(T3Code::environmentID(home.path()), environment);

    const struct {
        QByteArray bytes;
        std::optional<QString> expected;
    } cases[] = {
        {"  " + environment.toUtf8() + " \r\n", environment},
        {environment.toUpper().toUtf8(), std::nullopt},
        {"some other text", std::nullopt},
        {QByteArray(300, ' ') + environment.toUtf8(), std::nullopt}, // beyond the first 256 bytes
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        // The same path is rewritten each round with a different length than before (37, then 41,
        // 36, 15, 336 and 0 bytes), so the content differs in size even when two writes share a
        // timestamp.
        home.write(QStringLiteral(".t3/userdata/environment-id"), c.bytes);
        EXPECT_EQ(T3Code::environmentID(home.path()), c.expected) << c.bytes.toStdString();
    }
}

TEST(T3Code, ThreadLinksReachAndReveal)
{
    test::TempHome home;
    test::FakeWorkspaceForActions workspace;
    const AppInfo t3{QStringLiteral("com.t3tools.t3code"), QStringLiteral("T3 Code"),
                     QStringLiteral("/opt/t3/t3code")};

    EXPECT_EQ(T3Code::threadURL(environment, thread),
              QUrl(QStringLiteral("t3code://threads/") + environment + u'/' + thread));
    EXPECT_EQ(T3Code::threadURL(std::nullopt, thread), std::nullopt);
    EXPECT_EQ(T3Code::threadURL(environment, thread.toUpper()), std::nullopt);

    EXPECT_EQ(T3Code::reach(workspace, home.path()), T3Code::Reach::missing);
    workspace.installed.emplace(t3.id, t3);
    EXPECT_EQ(T3Code::reach(workspace, home.path()), T3Code::Reach::appOnly);
    // A handler alone is not enough for threads, because this home has no environment id yet.
    workspace.handlers.emplace(QStringLiteral("t3code"), t3);
    EXPECT_EQ(T3Code::reach(workspace, home.path()), T3Code::Reach::appOnly);

    Session session;
    session.id = QStringLiteral("s");
    session.host = SessionHost::t3Code;
    QList<QString> windows;
    // Stands in for raising a window and records which session it was asked for.
    const auto window = [&](const Session& s) {
        windows.append(s.id);
        return QStringLiteral("raised window for app");
    };

    // No environment id: the thread cannot be opened; no process, so T3 Code comes forward.
    EXPECT_EQ(T3Code::reveal(workspace, session, thread, home.path(), window),
              QStringLiteral("no T3 Code environment id; started com.t3tools.t3code"));
    EXPECT_EQ(workspace.launched.size(), 1);
    // With a process id the fallback goes through the window callback instead of launching the app
    // again.
    session.processID = 42;
    EXPECT_EQ(T3Code::reveal(workspace, session, thread, home.path(), window),
              QStringLiteral("no T3 Code environment id; raised window for app"));
    EXPECT_EQ(windows, QList<QString>{QStringLiteral("s")});

    home.write(QStringLiteral(".t3/userdata/environment-id"), environment.toUtf8());
    EXPECT_EQ(T3Code::reach(workspace, home.path()), T3Code::Reach::threads);
    EXPECT_EQ(T3Code::reveal(workspace, session, thread, home.path(), window),
              QStringLiteral("asked T3 Code to open thread 1a2b3c4d"));
    EXPECT_EQ(workspace.opened.size(), 1);

    EXPECT_EQ(T3Code::reveal(workspace, session, std::nullopt, home.path(), window),
              QStringLiteral("no thread id; raised window for app"));

    // With no process to raise but the app running, the fallback activates it rather than starting
    // a second one.
    workspace.running.emplace(t3.id, 7);
    session.processID.reset();
    workspace.handlers.clear();
    EXPECT_EQ(T3Code::reveal(workspace, session, thread, home.path(), window),
              QStringLiteral("nothing opens t3code:// links; activated com.t3tools.t3code"));
    // Nothing is left to fall back on, so only the reason is returned. The missing thread id is
    // the one named, although the handler is gone too.
    workspace.installed.clear();
    workspace.running.clear();
    EXPECT_EQ(T3Code::reveal(workspace, session, std::nullopt, home.path(), window),
              QStringLiteral("no thread id; T3 Code isn't installed"));
}
