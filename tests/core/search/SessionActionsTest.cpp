/*
 * Checks what a search row offers and does: its label, its command text, resuming it through a
 * script, and a background check before acting. A small builder makes a plain ended row, which the
 * tests then change one property at a time. The fixture swaps the desktop, the terminal and the
 * clock for fakes and keeps files in a temporary home, so a resume is judged by its traces: the
 * script on disk, what the terminal ran, the beeps and the log lines. The last test needs an event
 * loop, since its answer comes back to the main thread.
 */
#include "core/search/SessionActions.h"

#include "core/actions/ResumeCommand.h"
#include "core/base/PurrlotLog.h"
#include "core/search/SearchCopy.h"
#include "support/FakeServices.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/time.h>

using namespace purrlot;
using Terminal = SessionActions::Terminal;

namespace {

// Lower case matters: the upper-case form of this same id is refused below. Its first eight
// characters end up in the script's name.
const QString id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");

// Passing nullopt gives a row without a folder, though folderExists stays true.
SearchEntry ended(std::optional<QString> folder = QStringLiteral("/w/web-app"))
{
    SearchEntry entry;
    entry.edit().session.id = id;
    entry.edit().folder = std::move(folder);
    entry.folderExists = true;
    return entry;
}

// Member order counts: actions is built from the fakes above it, and scripts() reads home, so home
// must be declared first.
class SessionActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PurrlotLog::testing::setFolder(home.path());
        home.write(QStringLiteral("purrlot.debug"), "");
    }
    // The log folder is set through a static call and outlives the fixture, so it is cleared
    // before the temporary home goes.
    void TearDown() override { PurrlotLog::testing::setFolder(QString()); }

    // Keeps what follows the first double space of each line, so a prefix that varies can't upset
    // a comparison: "x  search: resume (iterm)" gives "search: resume (iterm)".
    QStringList logged() const
    {
        QStringList lines;
        const QString text =
            QString::fromUtf8(home.read(home.path() + QStringLiteral("/purrlot.log")));
        for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts))
            lines << line.section(QStringLiteral("  "), 1);
        return lines;
    }
    // Not created by the fixture, so a test can tell from its existence whether a resume got as
    // far as writing.
    QString scripts() const { return home.path() + QStringLiteral("/run/Purrlot/Resume"); }

    test::TempHome home;
    test::FakeTime time;
    test::FakeWorkspaceForActions workspace;
    test::FakeScriptTerminal terminal;
    SessionActions actions{workspace, terminal, time, scripts(), {}};
};

} // namespace

TEST_F(SessionActionsTest, LabelOfEveryRoute)
{
    // The terminal changes the wording for the resume route alone, hence its two rows. The two
    // routes that lead nowhere give a sentence without the return sign.
    const struct {
        SearchRoute route;
        Terminal terminal;
        QString text;
    } cases[] = {
        {SearchRoute::open, Terminal::terminal, QStringLiteral("Open \u21a9")},
        {SearchRoute::openInClaude, Terminal::terminal, QStringLiteral("Open in Claude \u21a9")},
        {SearchRoute::reopenInClaude, Terminal::iTerm, QStringLiteral("Open in Claude \u21a9")},
        {SearchRoute::openInVSCode, Terminal::terminal, QStringLiteral("Open in VS Code \u21a9")},
        {SearchRoute::resume, Terminal::terminal, QStringLiteral("Resume in Terminal \u21a9")},
        {SearchRoute::resume, Terminal::iTerm, QStringLiteral("Resume in iTerm \u21a9")},
        {SearchRoute::folderGone, Terminal::terminal,
         QStringLiteral("Its folder has gone, so we can't resume it here.")},
        {SearchRoute::openInT3Code, Terminal::terminal, QStringLiteral("Open in T3 Code \u21a9")},
        {SearchRoute::switchToT3Code, Terminal::terminal,
         QStringLiteral("Switch to T3 Code \u21a9")},
        {SearchRoute::noT3Code, Terminal::terminal,
         QStringLiteral("T3 Code isn't on this computer, so we can't open this one.")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionActions::label(c.route, c.terminal), c.text) << int(c.route);
}

TEST_F(SessionActionsTest, CommandOnlyForEndedClaudeCodeRows)
{
    EXPECT_EQ(SessionActions::command(ended()),
              QStringLiteral("cd '/w/web-app' && claude --resume '") + id + u'\'');
    // Without a folder the cd part is dropped and the command still stands; resume() is stricter
    // and refuses such a row.
    EXPECT_EQ(SessionActions::command(ended(std::nullopt)),
              QStringLiteral("claude --resume '") + id + u'\'');

    // Each copy differs from a good row in one property, so a missing command can only be due to
    // that property.
    SearchEntry t3 = ended();
    t3.source = SearchSource::t3Code;
    SearchEntry claudeApp = ended();
    claudeApp.source = SearchSource::codeTab;
    SearchEntry running = ended();
    running.isRunning = true;
    SearchEntry onBoard = ended();
    onBoard.isOnBoard = true;
    SearchEntry notUUID = ended();
    notUUID.edit().session.id = id.toUpper();
    for (const SearchEntry& entry : {t3, claudeApp, running, onBoard, notUUID})
        EXPECT_EQ(SessionActions::command(entry), std::nullopt);
}

TEST_F(SessionActionsTest, TerminalAndClaudeAppFromTheDesktopsHandlers)
{
    EXPECT_EQ(actions.terminal(), Terminal::terminal);
    EXPECT_FALSE(actions.claudeAppIsHere());

    // Set after actions was built: the handlers are looked up at each call, not remembered from
    // construction.
    workspace.extensions[QStringLiteral("command")] = {
        QStringLiteral("com.googlecode.iterm2"), {}, {}};
    workspace.handlers[QStringLiteral("claude")] = {QStringLiteral("claude"), {}, {}};
    EXPECT_EQ(actions.terminal(), Terminal::iTerm);
    EXPECT_TRUE(actions.claudeAppIsHere());

    // A handler other than iTerm falls back to Terminal, just as having none does.
    workspace.extensions[QStringLiteral("command")] = {
        QStringLiteral("org.gnome.Terminal"), {}, {}};
    EXPECT_EQ(actions.terminal(), Terminal::terminal);
}

TEST_F(SessionActionsTest, ResumeWritesTheScriptAndRunsItInTheTerminal)
{
    actions.resume(ended(), Terminal::iTerm);
    // The name is the folder's last part, a space and the id's first eight characters: /w/web-app
    // gives "web-app 0f8e6c2a.command".
    const QString script = scripts() + QStringLiteral("/web-app 0f8e6c2a.command");
    EXPECT_EQ(terminal.ran, QStringList{script});
    EXPECT_TRUE(QFile::exists(script));
    EXPECT_EQ(workspace.beeps, 0);
    // The word names the terminal asked for, whichever ran it.
    EXPECT_EQ(logged(), QStringList{QStringLiteral("search: resume (iterm)")});
}

TEST_F(SessionActionsTest, ResumeWithoutAScriptLogsAndBeeps)
{
    SearchEntry notUUID = ended();
    notUUID.edit().session.id = QStringLiteral("0F8E6C2A-1B2C-4D5E-8F90-123456789ABC");
    actions.resume(ended(std::nullopt), Terminal::terminal);
    actions.resume(notUUID, Terminal::terminal);

    EXPECT_EQ(workspace.beeps, 2);
    EXPECT_TRUE(terminal.ran.isEmpty());
    // Both refusals come before the folder is made, so nothing is left behind.
    EXPECT_FALSE(QFileInfo::exists(scripts()));
    EXPECT_EQ(logged(), QStringList(2, QStringLiteral("search: resume failed (no script)")));
}

TEST_F(SessionActionsTest, ResumeRefusesAScriptsFolderThatIsALink)
{
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/run/Purrlot")));
    // The parent is an ordinary folder open to its owner alone, whatever the umask, which leaves
    // the link as the reason for refusing.
    QFile::setPermissions(home.path() + QStringLiteral("/run/Purrlot"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::link(elsewhere, scripts()));

    actions.resume(ended(), Terminal::terminal);

    EXPECT_EQ(workspace.beeps, 1);
    EXPECT_TRUE(terminal.ran.isEmpty());
    // Nothing was written through the link either.
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_EQ(logged(), QStringList{QStringLiteral("search: resume failed (no script)")});
}

TEST_F(SessionActionsTest, ResumeWithoutATerminalBeepsAndKeepsTheScript)
{
    terminal.available = false;
    actions.resume(ended(), Terminal::terminal);
    EXPECT_EQ(workspace.beeps, 1);
    // The script is written before the terminal is tried, and stays when that fails.
    EXPECT_TRUE(QFile::exists(scripts() + QStringLiteral("/web-app 0f8e6c2a.command")));
    // Neither the success line nor the "no script" line fits this case, so the beep is the only
    // sign.
    EXPECT_TRUE(logged().isEmpty());
}

namespace {

// While done is false the other fields are only defaults, so look at it first.
struct Answered {
    bool done = false;
    RegistryCheck registry;
    OptionalDate modified;
    bool onMainThread = false;
};

Answered waitForAnswer(const SessionActions& actions, const SearchEntry& entry)
{
    // Shared with the callback, which may still run after the wait has given up and this function
    // has returned.
    auto answered = std::make_shared<Answered>();
    actions.check(entry, [answered](const RegistryCheck& registry, OptionalDate modified) {
        *answered = {true, registry, modified, QThread::currentThread() == qApp->thread()};
    });
    // The answer is delivered on this thread, so events must be handled while waiting; simply
    // blocking would hold it back.
    test::pumpUntil([&] { return answered->done; }, 5000);
    return *answered;
}

} // namespace

TEST_F(SessionActionsTest, CheckAnswersOnTheMainThreadWithTheRegistryAndTheTranscriptTime)
{
    Session running;
    running.id = id;
    // Atomic because the lookup writes it from another thread.
    std::atomic<bool> offMainThread = false;
    QString askedFor;
    // The fixture's own actions has an empty lookup, so this test builds one that records how it
    // was called.
    SessionActions checking{workspace, terminal, time, scripts(), [&](const QString& sessionID) {
                                offMainThread = QThread::currentThread() != qApp->thread();
                                askedFor = sessionID;
                                return RegistryCheck::running(running);
                            }};

    SearchEntry entry = ended();
    entry.edit().transcript = home.write(QStringLiteral("t.jsonl"), "{}\n");
    // Whole seconds, so the time survives the trip through the file system exactly. It is set
    // after the file is written, as writing would change it.
    const Date modified = Date{790'000'000};
    const struct timeval times[2] = {{time_t(modified.toUnix()), 0},
                                     {time_t(modified.toUnix()), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(*entry.transcript()).constData(), times), 0);

    const Answered answered = waitForAnswer(checking, entry);
    ASSERT_TRUE(answered.done);
    EXPECT_TRUE(answered.onMainThread);
    EXPECT_TRUE(offMainThread);
    EXPECT_EQ(askedFor, id);
    EXPECT_EQ(answered.registry, RegistryCheck::running(running));
    EXPECT_EQ(answered.modified, modified);

    // No transcript, or a path with no file behind it, gives no time.
    entry.edit().transcript.reset();
    EXPECT_EQ(waitForAnswer(checking, entry).modified, std::nullopt);
    entry.edit().transcript = home.path() + QStringLiteral("/gone.jsonl");
    EXPECT_EQ(waitForAnswer(checking, entry).modified, std::nullopt);
}
