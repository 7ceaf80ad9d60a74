/*
 * Checks which route WindowFocus takes to put a session in front of the user: a link to the Claude
 * app, an editor's link or command line, raising a matching window, or just activating the
 * application. The fixture wires one WindowFocus to fakes for the workspace, the window system,
 * the process table and time. A test fills in the fakes, calls reveal, then compares the returned
 * route text with what the fakes recorded. Delayed steps run only when a test advances the fake
 * time or calls a stored completion. The last test uses a real second thread, held in the process
 * table until the test lets it go.
 */
#include "core/actions/WindowFocus.h"

#include "support/FakeProcessTable.h"
#include "support/FakeServices.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/HeldProcessTable.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

const QString vsCodeID = QStringLiteral("com.microsoft.VSCode");
const QString continueLocal =
    QStringLiteral("claude://code/continue?session=local_ab-12&source=desktop_action");

class WindowFocusTest : public ::testing::Test {
protected:
    // No command-line route unless a test sets one, so a result doesn't depend on whether the
    // machine has an editor's command installed.
    void SetUp() override { focus.setCodeCommands({}); }

    void handle(const QString& scheme)
    {
        // The handler's id is the scheme plus "-handler". OpenEndedInEditor relies on this when it
        // marks "vscode-handler" as running.
        workspace.handlers[scheme] = {scheme + QStringLiteral("-handler"), {}, {}};
    }
    // A running application and a process below it (a shell, an agent).
    void application(std::int32_t pid, const QString& id, std::int32_t child = 0)
    {
        // The second value is the parent's pid. The child below gets this pid as its parent, and
        // that is the chain by which a session's process leads to its application.
        processes.processes[pid] = {Date{}, 1, true};
        workspace.processes[pid] = {id, {}, {}};
        // With an empty id the application is known by its pid alone and isn't listed as running.
        // As the list is keyed by id, a second application with the same id replaces the first.
        if (!id.isEmpty())
            workspace.running[id] = pid;
        if (child)
            processes.processes[child] = {Date{}, pid, false};
    }
    void window(WindowSystem::Window id, std::int32_t pid, const QString& title,
                bool minimised = false)
    {
        windows.all[id] = {pid, title, minimised};
    }

    // The default folder matters: its last component, proj, is what the route texts name and what
    // window titles are searched for.
    static Session session(SessionHost host,
                           std::optional<QString> folder = QStringLiteral("/Users/a/proj"))
    {
        Session s;
        s.providerID = QStringLiteral("claude-code");
        s.id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
        s.host = host;
        s.workingDirectory = std::move(folder);
        return s;
    }

    // The order of these members matters. settings takes its path from home, and focus is built
    // from the ones above it, so it must come last; that way it is also destroyed first.
    test::TempHome home;
    Settings settings{home.path() + QStringLiteral("/settings.json")};
    test::FakeWorkspaceForActions workspace;
    test::FakeWindowSystem windows;
    test::FakeProcessTable processes;
    test::FakeTime time;
    WindowFocus focus{workspace, windows, processes, settings, time};
};

} // namespace

TEST_F(WindowFocusTest, PreferredClaudeAppLinkComesFirstAndTouchesNoWindow)
{
    handle(QStringLiteral("claude"));
    handle(QStringLiteral("vscode"));
    application(500, vsCodeID, 501);
    Session s = session(SessionHost::vsCode);
    s.hostSessionID = QStringLiteral("local_ab-12");
    s.editorProcessID = 501;

    // The session could be reached through its editor too, as both handlers and the process chain
    // are in place. The Claude link wins because the preference is on when nothing is stored.
    EXPECT_EQ(focus.reveal(s), QStringLiteral("asked Claude to open local_ab-12"));
    EXPECT_EQ(workspace.opened, QStringList{continueLocal});
    EXPECT_TRUE(windows.untouched());
}

TEST_F(WindowFocusTest, WithoutThePreferenceTheEditorComesFirst)
{
    settings.setValue(QStringLiteral("preferClaudeApp"), false);
    handle(QStringLiteral("claude"));
    handle(QStringLiteral("vscode"));
    application(500, vsCodeID, 501);
    Session s = session(SessionHost::vsCode);
    s.hostSessionID = QStringLiteral("local_ab-12");
    s.editorProcessID = 501;

    EXPECT_EQ(focus.reveal(s), QStringLiteral("revealed proj in its editor"));
    EXPECT_EQ(workspace.opened, QStringList{QStringLiteral("vscode://file/Users/a/proj")});

    // When the editor has gone, the Claude app's link is the next route.
    workspace.opened.clear();
    // VS Code is still listed as running, but process 501 no longer leads to it. That is enough
    // for the editor route to be given up.
    processes.processes.clear();
    EXPECT_EQ(focus.reveal(s), QStringLiteral("asked Claude to open local_ab-12"));
    EXPECT_EQ(workspace.opened, QStringList{continueLocal});
}

TEST_F(WindowFocusTest, PreferenceReadsOnlyABoolean)
{
    EXPECT_TRUE(focus.prefersClaudeApp());
    settings.setValue(QStringLiteral("preferClaudeApp"), false);
    EXPECT_FALSE(focus.prefersClaudeApp());
    // Both values would turn into false through QVariant's conversion. Only a stored boolean
    // counts, so anything else leaves the preference on.
    for (const QVariant& other : {QVariant(0), QVariant(QStringLiteral("false"))}) {
        settings.setValue(QStringLiteral("preferClaudeApp"), other);
        EXPECT_TRUE(focus.prefersClaudeApp());
    }
}

TEST_F(WindowFocusTest, ClaudeAppLinks)
{
    handle(QStringLiteral("claude"));
    // 64 characters after the prefix is the longest local id accepted: this one gets a link, and
    // the same with one more letter gets none.
    const QString local64 = QStringLiteral("local_") + QString(64, u'a');
    const struct {
        // Ids starting with local_ are checked strictly: an underscore in the rest, an empty rest
        // or an & is refused, the last because it would add an item to the link's query. The other
        // known prefixes are escaped instead, and each leads to its own path. An unknown prefix
        // such as bridge_ gives no link.
        QString id;
        std::optional<QString> link;
    } cases[] = {
        {QStringLiteral("local_ab-12"), continueLocal},
        {local64, QStringLiteral("claude://code/continue?session=") + local64 +
                      QStringLiteral("&source=desktop_action")},
        {local64 + u'a', std::nullopt},
        {QStringLiteral("local_ab_12"), std::nullopt},
        {QStringLiteral("local_"), std::nullopt},
        {QStringLiteral("local_ab&x=1"), std::nullopt},
        {QStringLiteral("session_01X"), QStringLiteral("claude://claude.ai/code/session_01X")},
        {QStringLiteral("cshk_9"), QStringLiteral("claude://claude.ai/code/cshk_9")},
        {QStringLiteral("cse_7"), QStringLiteral("claude://claude.ai/cowork/cse_7")},
        // An id stays one path segment: no way up, no query, no fragment.
        {QStringLiteral("session_a/../b?c#d"),
         QStringLiteral("claude://claude.ai/code/session_a%2F..%2Fb%3Fc%23d")},
        {QStringLiteral("bridge_x"), std::nullopt},
    };
    for (const auto& c : cases) {
        workspace.opened.clear();
        EXPECT_EQ(focus.openInClaude(c.id), c.link.has_value()) << c.id.toStdString();
        // A refused id must also open nothing, so the list is compared in both cases and not only
        // the return value.
        EXPECT_EQ(workspace.opened, c.link ? QStringList{*c.link} : QStringList{})
            << c.id.toStdString();
    }

    // Reopening takes the local id and refuses the session_ one, although openInClaude accepted
    // both.
    EXPECT_FALSE(focus.reopenInClaude(QStringLiteral("session_01X")));
    EXPECT_TRUE(focus.reopenInClaude(QStringLiteral("local_ab-12")));
    // The claude handler is still in place, so it is the link itself that is turned down here: one
    // has another scheme, the other is no link at all.
    EXPECT_FALSE(focus.askClaude(QStringLiteral("vscode://file/a")));
    EXPECT_FALSE(focus.askClaude(QStringLiteral("not a link")));

    // Without a handler for the scheme, even an id that passed above reports false, so a caller
    // can try another route.
    workspace.handlers.clear();
    EXPECT_FALSE(focus.openInClaude(QStringLiteral("local_ab-12")));
    EXPECT_FALSE(focus.reopenInClaude(QStringLiteral("local_ab-12")));
}

TEST_F(WindowFocusTest, FindsNoApplication)
{
    EXPECT_EQ(focus.reveal(session(SessionHost::vsCode)),
              QStringLiteral("found no application for vsCode"));
    EXPECT_EQ(focus.reveal(session(SessionHost::desktop)),
              QStringLiteral("found no application for desktop"));
    EXPECT_EQ(focus.reveal(session(SessionHost::terminal)),
              QStringLiteral("found no application for terminal"));
    EXPECT_TRUE(windows.untouched());
}

TEST_F(WindowFocusTest, T3CodeNotRunningFallsBackToTheOwnerOfItsProcess)
{
    windows.trusted = false;
    // The application has no id, so the route can only name it by pid. It is found by going up
    // from the session's process, 700, to its parent, 600.
    application(600, QString(), 700);
    Session s = session(SessionHost::t3Code);
    s.processID = 700;
    EXPECT_EQ(focus.reveal(s), QStringLiteral("activated pid 600"));
    EXPECT_EQ(windows.activated, std::vector<std::int32_t>{600});
}

TEST_F(WindowFocusTest, UntrustedTerminalIsOnlyBroughtForward)
{
    windows.trusted = false;
    application(600, QStringLiteral("org.xterm"), 700);
    // The window is minimised and its title matches, so with permission it would be restored and
    // raised. Without it, only the application as a whole is activated.
    window(1, 600, QStringLiteral("proj"), true);
    Session s = session(SessionHost::terminal);
    s.processID = 700;
    EXPECT_EQ(focus.reveal(s), QStringLiteral("activated org.xterm"));
    EXPECT_TRUE(windows.raised.empty());
    EXPECT_TRUE(windows.restored.empty());
    EXPECT_EQ(windows.activated, std::vector<std::int32_t>{600});
}

TEST_F(WindowFocusTest, RaisesTheFirstWindowWhoseTitleHoldsTheFolderName)
{
    const struct {
        QString title;
        bool matches;
    } cases[] = {
        {QStringLiteral("proj — main.py"), true},
        {QStringLiteral("myproj-2"), true},
        {QStringLiteral("Proj"), false},
    };
    for (const auto& c : cases) {
        // Resets the windows and what was recorded about them, so each case is judged on its own.
        windows = {};
        application(600, QStringLiteral("org.xterm"), 700);
        window(1, 600, QStringLiteral("other"), true);
        window(2, 600, c.title, true);
        // A second match further down. It shows that the first match wins, and it is the one
        // raised when case-sensitive matching rejects "Proj".
        window(3, 600, QStringLiteral("proj again"));
        Session s = session(SessionHost::terminal);
        s.processID = 700;
        const QString route = focus.reveal(s);
        if (c.matches) {
            EXPECT_EQ(route, QStringLiteral("raised window for proj"));
            // Only the matching window is restored; window 1, minimised too, is left as it was.
            // Raising is enough, so the application isn't activated on top of it.
            EXPECT_EQ(windows.restored, std::vector<WindowSystem::Window>{2});
            EXPECT_EQ(windows.raised, std::vector<WindowSystem::Window>{2});
            EXPECT_TRUE(windows.activated.empty());
        } else {
            // "proj again" matches instead.
            EXPECT_EQ(windows.raised, std::vector<WindowSystem::Window>{3})
                << c.title.toStdString();
        }
    }

    // No title matches: the minimised windows are restored and the application brought forward.
    windows = {};
    // Application 600 and its child 700 are still registered from the loop, since only the windows
    // were reset.
    window(1, 600, QStringLiteral("a"), true);
    window(2, 600, QStringLiteral("b"));
    Session s = session(SessionHost::terminal);
    s.processID = 700;
    EXPECT_EQ(focus.reveal(s), QStringLiteral("activated org.xterm"));
    // Window 2 wasn't minimised, so it needs no restoring.
    EXPECT_EQ(windows.restored, std::vector<WindowSystem::Window>{1});
    EXPECT_EQ(windows.activated, std::vector<std::int32_t>{600});
}

TEST_F(WindowFocusTest, VSCodeRoutes)
{
    // No child process is given and the session carries no process id, so there is no chain to
    // follow up to VS Code here. The test then takes the routes away one at a time: first the link
    // handler, then the command, leaving the windows.
    application(500, vsCodeID);
    window(1, 500, QStringLiteral("other — Visual Studio Code"));
    const Session s = session(SessionHost::vsCode, QStringLiteral("/Users/a/my proj"));

    handle(QStringLiteral("vscode"));
    EXPECT_EQ(focus.reveal(s), QStringLiteral("asked vsCode to focus my proj by URL"));
    EXPECT_EQ(workspace.opened, QStringList{QStringLiteral("vscode://file/Users/a/my%20proj")});
    EXPECT_TRUE(windows.untouched());

    workspace.handlers.clear();
    const QString code = home.write(QStringLiteral("bin/code"), "#!/bin/sh\n");
    QFile::setPermissions(code, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // The first path doesn't exist and is passed over for the next, so the list can hold several
    // possible places.
    focus.setCodeCommands({home.path() + QStringLiteral("/bin/missing"), code});
    EXPECT_EQ(focus.reveal(s), QStringLiteral("asked VS Code to focus my proj by command line"));
    // The folder is handed over as it is, with its space, while the link above needed %20.
    EXPECT_EQ(workspace.started, QStringList{code + QStringLiteral(" /Users/a/my proj")});
    EXPECT_TRUE(windows.untouched());

    focus.setCodeCommands({});
    // Window 1 belongs to another folder, so it isn't raised in place of the right one. The text
    // says that only the application came forward.
    EXPECT_EQ(focus.reveal(s), QStringLiteral("no route to the my proj window; activated app"));
    EXPECT_EQ(windows.activated, std::vector<std::int32_t>{500});

    window(2, 500, QStringLiteral("my proj — Visual Studio Code"));
    // Cleared so that the activation from the step before can't be mistaken for part of this one.
    windows.activated.clear();
    EXPECT_EQ(focus.reveal(s), QStringLiteral("raised window for my proj"));
    EXPECT_EQ(windows.raised, std::vector<WindowSystem::Window>{2});
}

TEST_F(WindowFocusTest, EditorLinks)
{
    EXPECT_EQ(WindowFocus::folderLink(QStringLiteral("/Users/a/my proj"), QStringLiteral("vscode")),
              QUrl(QStringLiteral("vscode://file/Users/a/my%20proj")));
    // Left as they are, ? and # would start a query and a fragment and cut the path short, and %
    // would read as the start of an escape. The accented letter becomes its two UTF-8 bytes, C3
    // and A9.
    EXPECT_EQ(WindowFocus::folderLink(QStringLiteral("/a/café?#%"), QStringLiteral("cursor"))
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("cursor://file/a/caf%C3%A9%3F%23%25"));
    // A relative folder would become the link's host.
    EXPECT_EQ(WindowFocus::folderLink(QStringLiteral("evil.com/x"), QStringLiteral("vscode")),
              std::nullopt);
    // The &, = and # in the id are escaped, so the editor receives the id as one value and not as
    // further query items or a fragment.
    EXPECT_EQ(WindowFocus::sessionTabLink(QStringLiteral("a b&c=d#e"), QStringLiteral("vscode"))
                  ->toString(QUrl::FullyEncoded),
              QStringLiteral("vscode://anthropic.claude-code/open?session=a%20b%26c%3Dd%23e"));

    // Nothing handles vscode yet, so the open fails. The same scheme works as soon as a handler is
    // added.
    EXPECT_FALSE(focus.openByURL(QStringLiteral("/a"), QStringLiteral("vscode")));
    handle(QStringLiteral("vscode"));
    EXPECT_TRUE(focus.openSessionTab(QStringLiteral("s1"), QStringLiteral("vscode")));
    EXPECT_EQ(workspace.opened,
              QStringList{QStringLiteral("vscode://anthropic.claude-code/open?session=s1")});
}

TEST_F(WindowFocusTest, EditorEditorSchemesByApplication)
{
    EXPECT_EQ(WindowFocus::editorScheme(QStringLiteral("com.microsoft.VSCodeInsiders")),
              QStringLiteral("vscode-insiders"));
    // This id doesn't contain the editor's name, so the scheme can't be worked out from the id's
    // wording.
    EXPECT_EQ(WindowFocus::editorScheme(QStringLiteral("com.todesktop.230313mzl4w4u92")),
              QStringLiteral("cursor"));
    EXPECT_EQ(WindowFocus::editorScheme(QStringLiteral("com.exafunction.windsurf")),
              QStringLiteral("windsurf"));
    EXPECT_EQ(WindowFocus::editorScheme(QStringLiteral("com.vscodium")),
              QStringLiteral("vscodium"));
    // An application that isn't a known editor gets no scheme, and so no link is made up for it.
    EXPECT_EQ(WindowFocus::editorScheme(QStringLiteral("org.xterm")), std::nullopt);
}

TEST_F(WindowFocusTest, SessionTabWaitsForTheEditorToComeForward)
{
    handle(QStringLiteral("cursor"));
    application(500, QStringLiteral("com.todesktop.230313mzl4w4u92"), 501);
    const QString tab = QStringLiteral("cursor://anthropic.claude-code/open?session=s1");

    // Never frontmost: 31 checks 0.1 s apart, then 0.35 s.
    EXPECT_TRUE(focus.revealInEditor(501, QStringLiteral("/w/proj"), QStringLiteral("s1")));
    // The folder is asked for first; the tab must wait, or it could open in whichever editor
    // window happens to be in front.
    EXPECT_EQ(workspace.opened, QStringList{QStringLiteral("cursor://file/w/proj")});
    // The first check comes after 0.1 s, so the 31st is at 3.1 s and the tab follows at 3.45 s. It
    // is still missing at 3.44 and there at 3.46.
    time.advance(3.44);
    EXPECT_EQ(workspace.opened.size(), 1);
    time.advance(0.02);
    EXPECT_EQ(workspace.opened.last(), tab);
    // No timer is left over, so the next part starts from a clean clock and the tab isn't asked
    // for twice.
    EXPECT_EQ(time.pending(), 0);

    // Frontmost at the second check.
    workspace.opened.clear();
    EXPECT_TRUE(focus.revealInEditor(501, QStringLiteral("/w/proj"), QStringLiteral("s1")));
    time.advance(0.15);
    // Set at 0.15 s, between the first and second checks. The second, at 0.2 s, sees it, and 0.35
    // s later makes 0.55: nothing at 0.54, the tab at 0.56.
    workspace.frontmost = 500;
    time.advance(0.39);
    EXPECT_EQ(workspace.opened.size(), 1);
    time.advance(0.02);
    EXPECT_EQ(workspace.opened.last(), tab);

    // Without a handler for the folder link, the tab is asked for at once.
    workspace.handlers.clear();
    EXPECT_FALSE(focus.revealInEditor(501, QStringLiteral("/w/proj"), QStringLiteral("s1")));
    // The windows are never reset in this test, so this covers all three calls: an editor with a
    // known scheme isn't activated through the window system, not even when its link can't be
    // opened.
    EXPECT_EQ(windows.activated.size(), 0u);
}

TEST_F(WindowFocusTest, AnEditorWithoutASchemeIsStillBroughtForward)
{
    application(500, QStringLiteral("org.example.editor"), 501);
    // Activating the application counts as success here, although neither the folder nor the tab
    // could be asked for.
    EXPECT_TRUE(focus.revealInEditor(501, QStringLiteral("/w/proj"), QStringLiteral("s1")));
    EXPECT_EQ(windows.activated, std::vector<std::int32_t>{500});
    // Process 999 isn't in the table, so there is no application to bring forward and the answer
    // is false.
    EXPECT_FALSE(focus.revealInEditor(999, QStringLiteral("/w/proj"), QStringLiteral("s1")));
}

TEST_F(WindowFocusTest, OpenEndedInEditorOpensTheTabAfterTheFolder)
{
    EXPECT_FALSE(focus.openEndedInEditor(QStringLiteral("/w/proj"), QStringLiteral("s1"),
                                         QStringLiteral("vscode")));
    handle(QStringLiteral("vscode"));
    const QString tab = QStringLiteral("vscode://anthropic.claude-code/open?session=s1");

    // The editor was not running: the tab is asked for as soon as the open is done.
    ASSERT_TRUE(focus.openEndedInEditor(QStringLiteral("/w/proj"), QStringLiteral("s1"),
                                        QStringLiteral("vscode")));
    // The fake keeps the callback of each open until the test calls it, which stands for the
    // moment the system reports the open as done.
    ASSERT_EQ(workspace.completions.size(), 1u);
    workspace.completions[0](true);
    // The time was not advanced, so the tab went out straight from the callback with no waiting.
    EXPECT_EQ(workspace.opened, (QStringList{QStringLiteral("vscode://file/w/proj"), tab}));

    // Running: it waits for the editor to come forward.
    workspace.opened.clear();
    // This is the id that handle() gave the vscode handler, so the editor about to be opened now
    // counts as running.
    workspace.running[QStringLiteral("vscode-handler")] = 500;
    workspace.frontmost = 500;
    ASSERT_TRUE(focus.openEndedInEditor(QStringLiteral("/w/proj"), QStringLiteral("s1"),
                                        QStringLiteral("vscode")));
    // The completions were not cleared with the opened links, so the second open's callback is at
    // index 1.
    workspace.completions[1](true);
    EXPECT_EQ(workspace.opened.size(), 1);
    // The editor is already in front, so the first check at 0.1 s succeeds and 0.35 s more gives
    // exactly 0.45.
    time.advance(0.45);
    EXPECT_EQ(workspace.opened.last(), tab);
}

TEST_F(WindowFocusTest, ScrubInheritedEnvironmentOnce)
{
    const test::ScopedEnv electron("ELECTRON_RUN_AS_NODE", "1");
    // True means that there was something to remove. The second call finds the variable gone and
    // says false, so calling it again does no harm.
    EXPECT_TRUE(WindowFocus::scrubInheritedEnvironment());
    EXPECT_FALSE(WindowFocus::scrubInheritedEnvironment());
    EXPECT_FALSE(qEnvironmentVariableIsSet("ELECTRON_RUN_AS_NODE"));
}

TEST_F(WindowFocusTest, PermissionGoesToTheWindowSystem)
{
    EXPECT_TRUE(focus.canRaiseWindows());
    // The permission is asked of the window system on each call and not remembered, so a change
    // while the program runs is noticed.
    windows.trusted = false;
    EXPECT_FALSE(focus.canRaiseWindows());
    focus.requestPermission();
    EXPECT_EQ(windows.permissionRequests, 1);
}

// The window is looked for on a thread of its own: the main thread is back at once while the
// process tree is still being walked, and nothing is touched until the look ends; then the
// window comes forward on the main thread, as revealSession would bring it. Two reveals end in
// the order they were asked for.
TEST_F(WindowFocusTest, RevealLaterLooksOffTheMainThreadAndBringsTheWindowForwardAfter)
{
    application(600, QStringLiteral("org.xterm"), 700);
    // Both terminals have the same id, so only the process chain tells them apart: 700 leads to
    // 600 and 710 to 610.
    application(610, QStringLiteral("org.xterm"), 710);
    window(1, 600, QStringLiteral("proj — shell"));
    window(2, 610, QStringLiteral("other — shell"));
    test::HeldProcessTable held(processes);
    // A second WindowFocus over the same fakes, except that its process table blocks until
    // released. The fixture's own one would look without stopping.
    WindowFocus later{workspace, windows, held, settings, time};
    Session first = session(SessionHost::terminal);
    first.processID = 700;
    Session second = session(SessionHost::terminal, QStringLiteral("/Users/a/other"));
    second.processID = 710;
    std::vector<WindowFocus::Revealed> answers;
    for (const Session& s : {first, second}) {
        // An empty result means that the answer will come through the callback, which must
        // therefore not have run yet.
        EXPECT_FALSE(later.revealLater(s, [&](const WindowFocus::Revealed& revealed) {
            answers.push_back(revealed);
        })) << "no answer at once";
    }
    // Waits until the other thread has reached the process table. Checking sooner would prove
    // nothing, as the look might not have started.
    ASSERT_TRUE(test::waitUntil([&] { return held.asked(); }, 3000));
    // Gives any answer already queued for the main thread a chance to arrive, so that the empty
    // list below means something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(windows.untouched());

    held.release();
    // The answers are delivered on the main thread, so its events have to be processed while
    // waiting.
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 2; }));
    EXPECT_FALSE(held.askedOnMainThread());
    EXPECT_EQ(held.gaveUp(), 0);
    EXPECT_EQ(answers[0].route, QStringLiteral("raised window for proj"));
    EXPECT_EQ(answers[1].route, QStringLiteral("raised window for other"));
    EXPECT_TRUE(answers[0].found && answers[1].found);
    // The windows come forward in the order of the calls, which matters because the last one
    // raised ends up on top.
    EXPECT_EQ(windows.raised, (std::vector<WindowSystem::Window>{1, 2}));

    // A session in a multiplexer's pane, which a client's terminal shows: the pane is chosen off
    // the main thread too, before the terminal comes forward.
    struct Panes final : TerminalPanes {
        std::optional<Pane> paneOf(std::int32_t pid) const override
        {
            if (pid != 710)
                return std::nullopt;
            // The last two numbers are the pids of the multiplexer's client, 611, and of its
            // server, 800, both added to the process table below.
            return Pane{QStringLiteral("tmux"), QStringLiteral("socket"), QStringLiteral("%3"), 611,
                        800};
        }
        bool select(const Pane& pane) override
        {
            // Runs on the other thread without a lock. The test reads these fields only after the
            // answer has arrived, and that comes after the pane was selected.
            selected.push_back(pane.id);
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            return true;
        }
        std::vector<QString> selected;
        bool onMainThread = false;
    } panes;
    later.setPanes(&panes);
    processes.processes[800] = {Date{}, 1, false}; // the multiplexer's server
    // The session's process now hangs below the server, whose parent is 1, so going up from it no
    // longer reaches a terminal. The way there is through the client: 611 leads to 610, which owns
    // window 2.
    processes.processes[710] = {Date{}, 800, false};
    processes.processes[611] = {Date{}, 610, false}; // its client, in the terminal
    windows.raised.clear();
    answers.clear();
    later.revealLater(second,
                      [&](const WindowFocus::Revealed& revealed) { answers.push_back(revealed); });
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].route, QStringLiteral("selected tmux pane %3; raised window for other"));
    EXPECT_EQ(panes.selected, std::vector<QString>{QStringLiteral("%3")});
    // The flag starts out false, so this check counts only together with the one above, which
    // shows that select did run.
    EXPECT_FALSE(panes.onMainThread);
    EXPECT_EQ(windows.raised, std::vector<WindowSystem::Window>{2});
    // panes is a local declared after later, so it is destroyed first. The pointer has to be taken
    // back before that.
    later.setPanes(nullptr);

    // No application: said as revealSession says it, and nothing is touched.
    windows = {};
    Session nowhere = session(SessionHost::terminal);
    // No process has this pid, so the search ends without an application. The callback still runs,
    // with found set to false.
    nowhere.processID = 999;
    answers.clear();
    later.revealLater(nowhere,
                      [&](const WindowFocus::Revealed& revealed) { answers.push_back(revealed); });
    ASSERT_TRUE(test::pumpUntil([&] { return answers.size() == 1; }));
    EXPECT_EQ(answers[0].route, QStringLiteral("found no application for terminal"));
    EXPECT_FALSE(answers[0].found);
    EXPECT_TRUE(windows.untouched());

    // The Claude app's link, preferred, needs no look: its answer comes at once.
    handle(QStringLiteral("claude"));
    Session linked = session(SessionHost::terminal);
    linked.hostSessionID = QStringLiteral("local_ab-12");
    bool told = false;
    // A filled result is the whole answer. The callback must stay silent then, even after pending
    // events are processed, or the caller would handle the same reveal twice.
    const std::optional<WindowFocus::Revealed> atOnce =
        later.revealLater(linked, [&](const WindowFocus::Revealed&) { told = true; });
    ASSERT_TRUE(atOnce);
    EXPECT_EQ(atOnce->route, QStringLiteral("asked Claude to open local_ab-12"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(told);
}
