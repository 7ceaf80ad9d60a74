#include "platform/x11/X11WindowSystem.h"

#include "core/actions/WindowFocus.h"
#include "core/base/Clock.h"
#include "core/base/Settings.h"
#include "platform/linux/ProcProcessTable.h"
#include "platform/linux/ScreenPanes.h"
#include "platform/linux/TmuxPanes.h"
#include "platform/xdg/LinuxWorkspace.h"
#include "support/TempHome.h"
#include "support/XDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace purrlot;

namespace {

// The suite's window manager and two terminals on the test's display, each titled after a
// folder, with a process below each; the terminals are stopped afterwards.
class X11WindowSystemTest : public test::OpenboxSuite {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qgetenv("DISPLAY").isEmpty()) << "needs an X server";
        test::OpenboxSuite::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(windows.isConnected());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/.cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/.local/share"));

        ASSERT_TRUE(test::pumpUntil([&] { return windows.isTrusted(); }, 10000))
            << "no window manager came up";
        // Openbox announces itself before it has finished starting, and a window mapped in
        // between is held up for seconds.
        QThread::msleep(500);
        for (const QString& name : {QStringLiteral("alpha-proj"), QStringLiteral("beta-proj")}) {
            const QString pidFile = home.path() + u'/' + name + QStringLiteral(".pid");
            QProcess* terminal =
                start(env, QStringLiteral("xterm"),
                      {QStringLiteral("-T"), name + QStringLiteral(" - sh"), QStringLiteral("-e"),
                       QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                       QStringLiteral("echo $$ > \"$0\"; exec sleep 300"), pidFile});
            const std::int32_t pid = std::int32_t(terminal->processId());
            ASSERT_TRUE(test::pumpUntil(
                [&] { return windows.ownsWindow(pid) && QFile::exists(pidFile); }, 10000))
                << "no window for " << name.toStdString();
            ASSERT_TRUE(
                test::pumpUntil([&] { return !home.read(pidFile).trimmed().isEmpty(); }, 10000));
            terminals.push_back(
                {pid, home.read(pidFile).trimmed().toInt(), windows.windows(pid).front()});
        }
    }

    void TearDown() override
    {
        for (auto it = started.rbegin(); it != started.rend(); ++it)
            test::stop(**it);
    }

    QProcess* start(const QProcessEnvironment& env, const QString& program, const QStringList& args)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(program, args);
        EXPECT_TRUE(process->waitForStarted(5000)) << program.toStdString();
        started.push_back(std::move(process));
        return started.back().get();
    }

    bool isActive(WindowSystem::Window window) const { return windows.activeWindow() == window; }

    // The program's window focus over this desktop, with a multiplexer's panes.
    struct Focus {
        Focus(const test::TempHome& home, X11WindowSystem& windows, TerminalPanes& panes)
            : settings(home.path() + QStringLiteral("/settings.json")),
              processes([&windows](std::int32_t pid) { return windows.ownsWindow(pid); }),
              focus(workspace, windows, processes, settings, scheduler)
        {
            focus.setPanes(&panes);
        }

        Settings settings;
        LinuxWorkspace workspace;
        ProcProcessTable processes;
        QtScheduler scheduler;
        WindowFocus focus;
    };

    // The reveal selected the agent's window, 1, of the screen session and brought `terminal`
    // forward.
    template <typename Screen>
    void expectScreenWindowSelected(const WindowFocus::Revealed& revealed,
                                    WindowSystem::Window terminal, const Screen& screen,
                                    const char* notInFront)
    {
        EXPECT_TRUE(revealed.found) << revealed.route.toStdString();
        EXPECT_TRUE(revealed.route.startsWith(QStringLiteral("selected screen pane 1")))
            << revealed.route.toStdString();
        EXPECT_TRUE(test::pumpUntil([&] { return isActive(terminal); }, 10000)) << notInFront;
        EXPECT_TRUE(screen.showsWindow(1)) << "the agent's window is not the current one";
    }

    // A terminal session of Claude Code whose agent is `agent`, in a folder named nowhere.
    static Session agentSession(const QString& id, const QString& folder, std::int32_t agent)
    {
        Session session;
        session.providerID = QStringLiteral("claude-code");
        session.id = id;
        session.host = SessionHost::terminal;
        session.workingDirectory = folder;
        session.processID = agent;
        return session;
    }

    struct Terminal {
        std::int32_t pid = 0;
        std::int32_t child = 0; // the shell below it, later the sleep
        WindowSystem::Window window = 0;
    };

    test::TempHome home;
    X11WindowSystem windows;
    std::vector<std::unique_ptr<QProcess>> started;
    std::vector<Terminal> terminals;
};

} // namespace

TEST_F(X11WindowSystemTest, ListsAProcesssWindowsWithTheirTitles)
{
    const Terminal& alpha = terminals[0];
    EXPECT_EQ(windows.windows(alpha.pid), std::vector<WindowSystem::Window>{alpha.window});
    EXPECT_EQ(windows.title(alpha.window), QStringLiteral("alpha-proj - sh"));
    EXPECT_FALSE(windows.isMinimised(alpha.window));
    EXPECT_TRUE(windows.windows(alpha.child).empty());
    EXPECT_TRUE(windows.windows(0).empty());
}

TEST_F(X11WindowSystemTest, RevealRaisesTheTerminalWhoseTitleNamesTheFolder)
{
    const Terminal& alpha = terminals[0];
    const Terminal& beta = terminals[1];
    windows.raise(beta.window);
    ASSERT_TRUE(test::pumpUntil([&] { return isActive(beta.window); }, 10000));

    Settings settings(home.path() + QStringLiteral("/settings.json"));
    LinuxWorkspace workspace;
    ProcProcessTable processes([this](std::int32_t pid) { return windows.ownsWindow(pid); });
    QtScheduler scheduler;
    WindowFocus focus(workspace, windows, processes, settings, scheduler);

    Session session;
    session.providerID = QStringLiteral("claude-code");
    session.id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    session.host = SessionHost::terminal;
    session.workingDirectory = QStringLiteral("/home/someone/alpha-proj");
    session.processID = alpha.child;

    EXPECT_EQ(focus.reveal(session), QStringLiteral("raised window for alpha-proj"));
    EXPECT_TRUE(test::pumpUntil([&] { return isActive(alpha.window); }, 10000));
    EXPECT_EQ(windows.activeProcess(), alpha.pid);

    // A minimised window comes back when its session is revealed.
    windows.raise(beta.window);
    ASSERT_TRUE(test::pumpUntil([&] { return isActive(beta.window); }, 10000));
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("windowminimize"), QString::number(alpha.window)});
    ASSERT_TRUE(test::pumpUntil([&] { return windows.isMinimised(alpha.window); }, 10000));
    EXPECT_EQ(focus.reveal(session), QStringLiteral("raised window for alpha-proj"));
    EXPECT_TRUE(test::pumpUntil(
        [&] { return isActive(alpha.window) && !windows.isMinimised(alpha.window); }, 10000));
}

// A terminal on another desktop: revealing its session goes to that desktop and brings the
// terminal forward there, instead of only marking it as wanting attention.
TEST_F(X11WindowSystemTest, RevealGoesToTheDesktopOfTheTerminal)
{
    const Terminal& alpha = terminals[0];
    const Terminal& beta = terminals[1];
    auto xdotool = [](QStringList arguments) {
        return test::run(QStringLiteral("xdotool"), arguments);
    };
    xdotool({QStringLiteral("set_num_desktops"), QStringLiteral("4")});
    ASSERT_TRUE(test::pumpUntil(
        [&] { return xdotool({QStringLiteral("get_num_desktops")}) == u"4"; }, 5000));
    xdotool({QStringLiteral("set_desktop_for_window"), QString::number(alpha.window),
             QStringLiteral("3")});
    windows.raise(beta.window);
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return isActive(beta.window) && xdotool({QStringLiteral("get_desktop_for_window"),
                                                     QString::number(alpha.window)}) == u"3";
        },
        10000));
    struct BackHome {
        ~BackHome()
        {
            test::run(QStringLiteral("xdotool"),
                      {QStringLiteral("set_desktop"), QStringLiteral("0")});
        }
    } backHome;
    ASSERT_EQ(xdotool({QStringLiteral("get_desktop")}), QStringLiteral("0"));

    Settings settings(home.path() + QStringLiteral("/settings.json"));
    LinuxWorkspace workspace;
    ProcProcessTable processes([this](std::int32_t pid) { return windows.ownsWindow(pid); });
    QtScheduler scheduler;
    WindowFocus focus(workspace, windows, processes, settings, scheduler);
    Session session;
    session.providerID = QStringLiteral("claude-code");
    session.id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    session.host = SessionHost::terminal;
    session.workingDirectory = QStringLiteral("/home/someone/alpha-proj");
    session.processID = alpha.child;

    EXPECT_EQ(focus.reveal(session), QStringLiteral("raised window for alpha-proj"));
    EXPECT_TRUE(test::pumpUntil(
        [&] { return xdotool({QStringLiteral("get_desktop")}) == u"3" && isActive(alpha.window); },
        10000))
        << "on desktop " << xdotool({QStringLiteral("get_desktop")}).toStdString()
        << ", the keyboard in " << windows.activeWindow().value_or(0);
}

// A session in a tmux pane, its window not the current one and another pane active in it, with
// a client attached from a terminal: the click selects the window and the pane, and brings the
// client's terminal forward, the pane looked for off the main thread as the program looks. Without
// a client the session says it found no terminal.
TEST_F(X11WindowSystemTest, RevealSelectsTheTmuxPaneAndBringsTheClientsTerminalForward)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("TMUX"));
    env.remove(QStringLiteral("TMUX_PANE"));
    env.insert(QStringLiteral("HOME"), home.path());
    const QString socket = home.path() + QStringLiteral("/tmux.sock");
    auto tmux = [&](QStringList arguments) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("tmux"),
                      QStringList{QStringLiteral("-S"), socket, QStringLiteral("-f"),
                                  QStringLiteral("/dev/null")} +
                          arguments);
        EXPECT_TRUE(process.waitForFinished(5000)) << arguments.join(u' ').toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    };
    struct KillServer {
        std::function<void()> kill;
        ~KillServer() { kill(); }
    } killServer{[&] { tmux({QStringLiteral("kill-server")}); }};

    const QString agentFile = home.path() + QStringLiteral("/agent.pid");
    tmux({QStringLiteral("new-session"), QStringLiteral("-d"), QStringLiteral("-s"),
          QStringLiteral("work"), QStringLiteral("-n"), QStringLiteral("first"),
          QStringLiteral("sleep 300")});
    // The agent runs below the pane's shell, as Claude Code does.
    tmux({QStringLiteral("new-window"), QStringLiteral("-t"), QStringLiteral("work"),
          QStringLiteral("-n"), QStringLiteral("agent"),
          QStringLiteral("sleep 300 & echo $! > '%1'; wait").arg(agentFile)});
    const QString agentPane =
        tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
              QStringLiteral("work:agent"), QStringLiteral("#{pane_id}")});
    tmux({QStringLiteral("split-window"), QStringLiteral("-t"), QStringLiteral("work:agent"),
          QStringLiteral("sleep 300")});
    tmux({QStringLiteral("select-window"), QStringLiteral("-t"), QStringLiteral("work:first")});
    ASSERT_TRUE(agentPane.startsWith(u'%')) << agentPane.toStdString();
    ASSERT_TRUE(test::pumpUntil([&] { return !home.read(agentFile).trimmed().isEmpty(); }, 10000));
    const std::int32_t agent = home.read(agentFile).trimmed().toInt();

    QProcess* client =
        start(env, QStringLiteral("xterm"),
              {QStringLiteral("-T"), QStringLiteral("tmux-client"), QStringLiteral("-e"),
               QStringLiteral("tmux"), QStringLiteral("-S"), socket, QStringLiteral("attach"),
               QStringLiteral("-t"), QStringLiteral("work")});
    const std::int32_t terminal = std::int32_t(client->processId());
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            return windows.ownsWindow(terminal) &&
                   !tmux({QStringLiteral("list-clients")}).isEmpty();
        },
        10000))
        << "no attached client";
    const WindowSystem::Window clientWindow = windows.windows(terminal).front();
    windows.raise(terminals[1].window);
    ASSERT_TRUE(test::pumpUntil([&] { return isActive(terminals[1].window); }, 10000));

    TmuxPanes panes;
    Focus desktop(home, windows, panes);
    WindowFocus& focus = desktop.focus;
    const Session session = agentSession(QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc"),
                                         QStringLiteral("/home/someone/gamma-proj"), agent);

    // As the program reveals it: looked for on the thread of the looks, brought forward here.
    std::optional<WindowFocus::Revealed> later;
    EXPECT_FALSE(focus.revealLater(
        session, [&later](const WindowFocus::Revealed& answer) { later = answer; }));
    ASSERT_TRUE(test::pumpUntil([&] { return later.has_value(); }, 10000)) << "no answer";
    const WindowFocus::Revealed revealed = *later;
    EXPECT_TRUE(revealed.found) << revealed.route.toStdString();
    EXPECT_TRUE(revealed.route.startsWith(QStringLiteral("selected tmux pane ") + agentPane))
        << revealed.route.toStdString();
    EXPECT_TRUE(test::pumpUntil([&] { return isActive(clientWindow); }, 10000))
        << "the client's terminal is not in front";
    EXPECT_EQ(tmux({QStringLiteral("display-message"), QStringLiteral("-p"), QStringLiteral("-t"),
                    QStringLiteral("work"), QStringLiteral("#{window_name} #{pane_id}")}),
              QStringLiteral("agent ") + agentPane);

    // The client goes; the pane stays, and nothing shows it.
    tmux({QStringLiteral("detach-client"), QStringLiteral("-s"), QStringLiteral("work")});
    ASSERT_TRUE(
        test::pumpUntil([&] { return tmux({QStringLiteral("list-clients")}).isEmpty(); }, 10000));
    const WindowFocus::Revealed alone = focus.revealSession(session);
    EXPECT_FALSE(alone.found);
    EXPECT_EQ(alone.route, QStringLiteral("found no terminal attached to tmux pane ") + agentPane);
}

namespace {

// The GNU screen session "work" of a test, its sockets in a private folder of the test's home,
// asked with screen's own command line; it is quit when the test ends.
class ScreenSession {
public:
    explicit ScreenSession(const test::TempHome& home) : m_home(home)
    {
        env.remove(QStringLiteral("STY"));
        env.remove(QStringLiteral("WINDOW"));
        env.insert(QStringLiteral("HOME"), home.path());
        // The sessions' folder in the test's home, private as screen wants it.
        const QString folder = home.path() + QStringLiteral("/screen");
        EXPECT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        env.insert(QStringLiteral("SCREENDIR"), folder);
    }
    ~ScreenSession() { ask({QStringLiteral("-X"), QStringLiteral("quit")}); }
    ScreenSession(const ScreenSession&) = delete;
    ScreenSession& operator=(const ScreenSession&) = delete;

    // Runs screen with these arguments; its output.
    QString run(const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("screen"), arguments);
        EXPECT_TRUE(process.waitForFinished(5000)) << arguments.join(u' ').toStdString();
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }
    // The same, of the session "work".
    QString ask(const QStringList& arguments) const
    {
        return run(QStringList{QStringLiteral("-S"), QStringLiteral("work")} + arguments);
    }
    bool isUp() const
    {
        return test::pumpUntil(
            [this] { return run({QStringLiteral("-ls")}).contains(QStringLiteral(".work")); },
            10000);
    }
    // A window "agent" whose shell runs the agent below it, as Claude Code runs: its pid, or
    // 0 when it did not start.
    std::int32_t startAgent() const
    {
        const QString agentFile = m_home.path() + QStringLiteral("/agent.pid");
        ask({QStringLiteral("-X"), QStringLiteral("screen"), QStringLiteral("-t"),
             QStringLiteral("agent"), QStringLiteral("sh"), QStringLiteral("-c"),
             QStringLiteral("sleep 300 & echo $! > '%1'; wait").arg(agentFile)});
        if (!test::pumpUntil([&] { return !m_home.read(agentFile).trimmed().isEmpty(); }, 10000))
            return 0;
        return m_home.read(agentFile).trimmed().toInt();
    }
    // Whether the session's current window comes to be window `number`.
    bool showsWindow(int number) const
    {
        return test::pumpUntil(
            [&] {
                return ask({QStringLiteral("-Q"), QStringLiteral("number")})
                    .startsWith(QString::number(number) + u' ');
            },
            5000);
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();

private:
    const test::TempHome& m_home;
};

} // namespace

// A session in a GNU screen window: the window is selected and the terminal of the attached
// client comes forward; with no client attached, the reveal says it found nothing.
TEST_F(X11WindowSystemTest, RevealSelectsTheScreenWindowAndBringsTheClientsTerminalForward)
{
    ScreenSession screen(home);
    const QProcessEnvironment& env = screen.env;
    screen.run({QStringLiteral("-dmS"), QStringLiteral("work"), QStringLiteral("-t"),
                QStringLiteral("first"), QStringLiteral("sleep"), QStringLiteral("300")});
    ASSERT_TRUE(screen.isUp());
    const std::int32_t agent = screen.startAgent();
    ASSERT_NE(agent, 0);

    QProcess* client =
        start(env, QStringLiteral("xterm"),
              {QStringLiteral("-T"), QStringLiteral("screen-client"), QStringLiteral("-e"),
               QStringLiteral("screen"), QStringLiteral("-x"), QStringLiteral("work")});
    const std::int32_t terminal = std::int32_t(client->processId());
    ScreenPanes panes;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            const std::optional<TerminalPanes::Pane> pane = panes.paneOf(agent);
            return windows.ownsWindow(terminal) && pane && pane->client;
        },
        10000))
        << "no attached client";
    const WindowSystem::Window clientWindow = windows.windows(terminal).front();
    windows.raise(terminals[1].window);
    ASSERT_TRUE(test::pumpUntil([&] { return isActive(terminals[1].window); }, 10000));
    // The user is in the first window; a window is selected for the displays attached.
    screen.ask({QStringLiteral("-X"), QStringLiteral("select"), QStringLiteral("0")});
    ASSERT_TRUE(screen.showsWindow(0));

    Focus desktop(home, windows, panes);
    WindowFocus& focus = desktop.focus;
    const Session shown = agentSession(QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abd"),
                                       QStringLiteral("/home/someone/delta-proj"), agent);
    expectScreenWindowSelected(focus.revealSession(shown), clientWindow, screen,
                               "the client's terminal is not in front");

    // The client goes; the window stays, and nothing shows it.
    screen.ask({QStringLiteral("-X"), QStringLiteral("detach")});
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            const std::optional<TerminalPanes::Pane> pane = panes.paneOf(agent);
            return pane && !pane->client;
        },
        10000));
    const WindowFocus::Revealed alone = focus.revealSession(shown);
    EXPECT_FALSE(alone.found);
    EXPECT_EQ(alone.route, QStringLiteral("found no terminal attached to screen pane 1"));
}

// The screen process a terminal runs, and the terminal it reads from.
struct Display {
    std::int32_t client = 0;
    QString terminal;
};

std::optional<Display> displayIn(std::int32_t terminalPid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(terminalPid));
    if (!children.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray& child : children.readAll().trimmed().split(' ')) {
        const std::int32_t pid = child.toInt();
        const QString terminal =
            QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(pid)).symLinkTarget();
        if (pid > 0 && terminal.startsWith(QStringLiteral("/dev/pts/")))
            return Display{pid, terminal};
    }
    return std::nullopt;
}

long long typedAt(const QString& terminal)
{
    struct stat info {};
    if (::stat(QFile::encodeName(terminal).constData(), &info) != 0)
        return -1;
    return info.st_atim.tv_sec;
}

// GNU screen started from a terminal stays below it, and a second terminal shows the same
// session (screen -x): the click selects the agent's window on the display used last and brings
// that display's terminal forward, not the terminal screen was started from.
TEST_F(X11WindowSystemTest, RevealSelectsTheWindowOfAScreenStartedInATerminal)
{
    ScreenSession screen(home);
    const QProcessEnvironment& env = screen.env;

    // The user starts screen in a terminal.
    QProcess* first = start(env, QStringLiteral("xterm"),
                            {QStringLiteral("-T"), QStringLiteral("screen-first"),
                             QStringLiteral("-e"), QStringLiteral("screen"), QStringLiteral("-S"),
                             QStringLiteral("work"), QStringLiteral("-t"), QStringLiteral("first"),
                             QStringLiteral("sleep"), QStringLiteral("300")});
    const std::int32_t firstTerminal = std::int32_t(first->processId());
    ASSERT_TRUE(screen.isUp());
    const std::int32_t agent = screen.startAgent();
    ASSERT_NE(agent, 0);

    // A second terminal shows the same session, and the user types there last.
    QProcess* second = start(env, QStringLiteral("xterm"),
                             {QStringLiteral("-T"), QStringLiteral("screen-second"),
                              QStringLiteral("-e"), QStringLiteral("screen"),
                              QStringLiteral("-x"), QStringLiteral("work")});
    const std::int32_t secondTerminal = std::int32_t(second->processId());
    std::optional<Display> firstDisplay;
    std::optional<Display> secondDisplay;
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            firstDisplay = displayIn(firstTerminal);
            secondDisplay = displayIn(secondTerminal);
            return firstDisplay && secondDisplay && windows.ownsWindow(firstTerminal) &&
                   windows.ownsWindow(secondTerminal);
        },
        10000))
        << "no second display";
    const WindowSystem::Window secondWindow = windows.windows(secondTerminal).front();
    // Both displays on the first window.
    for (const Display* display : {&*firstDisplay, &*secondDisplay})
        screen.ask({QStringLiteral("-X"), QStringLiteral("at"), display->terminal + u'%',
                    QStringLiteral("select"), QStringLiteral("0")});
    // The terminal's access time is kept to some seconds: typed at until it is the later one.
    windows.raise(secondWindow);
    ASSERT_TRUE(test::pumpUntil([&] { return isActive(secondWindow); }, 10000));
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            test::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("space")});
            return typedAt(secondDisplay->terminal) > typedAt(firstDisplay->terminal);
        },
        20000));
    windows.raise(terminals[1].window);
    ASSERT_TRUE(test::pumpUntil([&] { return isActive(terminals[1].window); }, 10000));
    ASSERT_TRUE(screen.showsWindow(0));

    ScreenPanes panes;
    Focus desktop(home, windows, panes);
    const Session shown = agentSession(QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abe"),
                                       QStringLiteral("/home/someone/epsilon-proj"), agent);
    expectScreenWindowSelected(desktop.focus.revealSession(shown), secondWindow, screen,
                               "the terminal used last is not in front");
}

TEST(X11WindowSystemWithoutDisplay, AnswersNothing)
{
    X11WindowSystem none(QByteArrayLiteral(":4242"));
    EXPECT_FALSE(none.isConnected());
    EXPECT_FALSE(none.isTrusted());
    EXPECT_TRUE(none.windows(1).empty());
    EXPECT_EQ(none.title(1), std::nullopt);
    EXPECT_FALSE(none.activate(1));
    EXPECT_EQ(none.activeProcess(), std::nullopt);
    none.raise(1);
    none.unminimise(1);
}
