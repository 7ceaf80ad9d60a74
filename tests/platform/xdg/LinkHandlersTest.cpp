/*
 * Links are opened for real here: a shell script is registered as their handler, and the lines it
 * appends to a file are compared with the links expected. The fixture first points the XDG
 * variables at folders of its own, then each test calls registerFor and only afterwards builds a
 * workspace and the WindowFocus on top of it. Handlers run as separate processes, so received
 * waits for them before it reads the file. One test has handlers for both schemes, the other has
 * none and must fall back to activating a window.
 */
#include "core/search/SessionActions.h"
#include "core/actions/WindowFocus.h"
#include "core/base/Settings.h"
#include "core/system/ScriptTerminal.h"
#include "platform/xdg/LinuxWorkspace.h"
#include "support/FakeProcessTable.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The real handlers, with VS Code said to be running under a made-up process.
class DesktopWithVSCode final : public Workspace {
public:
    std::optional<AppInfo> applicationForURL(const QUrl& url) const override
    {
        return real.applicationForURL(url);
    }
    std::optional<AppInfo> applicationForExtension(const QString& extension) const override
    {
        return real.applicationForExtension(extension);
    }
    std::optional<AppInfo> application(const QString& id) const override
    {
        return real.application(id);
    }
    // Only VS Code gets a process. The pid is never looked up in the real process table: the test
    // expects to find 4242 again among the windows the fake window system activated.
    std::optional<std::int32_t> runningProcess(const QString& id) const override
    {
        if (id == u"com.microsoft.VSCode")
            return 4242;
        return std::nullopt;
    }
    std::optional<std::int32_t> frontmostProcess() const override { return std::nullopt; }
    std::optional<AppInfo> runningApplication(std::int32_t pid) const override
    {
        return real.runningApplication(pid);
    }
    bool open(const QUrl& url, std::function<void(bool)> opened = {}) override
    {
        return real.open(url, std::move(opened));
    }
    bool open(const QUrl& url, const AppInfo& app) override { return real.open(url, app); }
    bool launch(const AppInfo& app) override { return real.launch(app); }
    bool startProgram(const QString& program, const QStringList& arguments) override
    {
        return real.startProgram(program, arguments);
    }
    void beep() override {}

    // Built together with the object, so the fixture's variables must be set by then.
    LinuxWorkspace real;
};

using test::ScopedEnv;

// A desktop entry that records every link it is handed, registered for the schemes asked,
// in a data and config folder of its own.
class LinkHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so without a display no test
        // waits for links that cannot come.
        ASSERT_FALSE(qgetenv("DISPLAY").isEmpty())
            << "xdg-open hands links to their handlers only with a display";
        // xdg-open picks a desktop's own opener, or the browser, by these variables. With them
        // cleared it takes the generic way, through the files registerFor writes.
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "GNOME_DESKTOP_SESSION_ID", "BROWSER"}) {
            // The guard is made while the variable still holds its outer value, and only then is
            // the variable cleared.
            saved.push_back(std::make_unique<ScopedEnv>(name));
            qunsetenv(name);
        }
        const auto set = [this](const char* name, const QString& path) {
            saved.push_back(std::make_unique<ScopedEnv>(name, QFile::encodeName(path)));
        };
        set("XDG_DATA_HOME", home.path() + QStringLiteral("/data"));
        set("XDG_CONFIG_HOME", home.path() + QStringLiteral("/config"));
        set("XDG_DATA_DIRS", home.path() + QStringLiteral("/none"));
        set("XDG_CONFIG_DIRS", home.path() + QStringLiteral("/none"));

        // The script appends, so handlers running side by side add lines instead of replacing each
        // other's. The quoted $1 and the %s format keep a link as it came, even one with a percent
        // sign such as my%20proj.
        const QString recorder =
            home.write(QStringLiteral("bin/recorder"), "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" +
                                                           QFile::encodeName(links()) + "'\n");
        // The shell must read the script as well as the system execute it, so both rights are
        // needed.
        QFile::setPermissions(recorder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }

    // For vscode and claude the entry's MimeType becomes
    // "x-scheme-handler/vscode;x-scheme-handler/claude;" and the list names the recorder as
    // default for both. An empty list still installs the entry, but it then handles nothing.
    void registerFor(const QStringList& schemes) const
    {
        QByteArray list = "[Default Applications]\n";
        QByteArray types;
        for (const QString& scheme : schemes) {
            list += "x-scheme-handler/" + scheme.toUtf8() + "=purrlot-recorder.desktop\n";
            types += "x-scheme-handler/" + scheme.toUtf8() + ';';
        }
        home.write(QStringLiteral("config/mimeapps.list"), list);
        home.write(QStringLiteral("data/applications/purrlot-recorder.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" +
                       QFile::encodeName(home.path() + QStringLiteral("/bin/recorder")) +
                       " %u\nMimeType=" + types + "\n");
    }

    QString links() const { return home.path() + QStringLiteral("/links"); }

    // Whether a handler this test registered is still at work.
    bool recorderRuns() const
    {
        // A script started through its #! line shows up as the shell, with the script's path as a
        // separate argument, so whole arguments are compared.
        const QByteArray recorder =
            QFile::encodeName(home.path() + QStringLiteral("/bin/recorder"));
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            // A process may end between the listing and this open. The open then fails and the
            // entry is passed over, like the names in /proc that are not pids.
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (pid.front().isDigit() && cmdline.open(QIODevice::ReadOnly) &&
                cmdline.readAll().split('\0').contains(recorder))
                return true;
        }
        return false;
    }

    // Returns the links in sorted order, since handlers finish in no fixed order. A wait that runs
    // out is not reported here; the caller's comparison then shows what is missing.
    QStringList received(int expected) const
    {
        test::pumpUntil(
            [&] {
                return QString::fromUtf8(home.read(links()))
                           .split(u'\n', Qt::SkipEmptyParts)
                           .size() >= expected;
            },
            60000);
        // Every handler was started before this was asked: once none runs, no link comes.
        test::pumpUntil([&] { return !recorderRuns(); }, 60000);
        // Read afresh after the last handler has ended, so a link beyond the expected count is
        // returned too and fails the comparison.
        QStringList lines = QString::fromUtf8(home.read(links())).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }

    // Declared before the guards and so destroyed after them: the variables stop pointing into
    // this folder before it goes.
    test::TempHome home;
    std::vector<std::unique_ptr<ScopedEnv>> saved;
};

} // namespace

TEST_F(LinkHandlersTest, HandlersReceiveExactlyTheLinks)
{
    registerFor({QStringLiteral("vscode"), QStringLiteral("claude")});
    Settings settings(home.path() + QStringLiteral("/settings.json"));
    LinuxWorkspace workspace;
    test::FakeWindowSystem windows;
    test::FakeProcessTable processes;
    QtScheduler scheduler;
    WindowFocus focus(workspace, windows, processes, settings, scheduler);
    test::FakeScriptTerminal terminal;
    SystemClock clock;
    SessionActions actions(workspace, terminal, clock, home.path() + QStringLiteral("/scripts"),
                           {});

    EXPECT_TRUE(actions.claudeAppIsHere());
    EXPECT_EQ(workspace.applicationForURL(QUrl(QStringLiteral("vscode://file/x")))->id,
              QStringLiteral("purrlot-recorder.desktop"));
    // Each accepted session gives one link, whose form depends on the prefix: local_ continues a
    // session by query, cse_ becomes a cowork path. The bridge_ one is refused and must leave no
    // line.
    EXPECT_TRUE(focus.openInClaude(QStringLiteral("local_ab-12")));
    EXPECT_TRUE(focus.openInClaude(QStringLiteral("cse_7")));
    EXPECT_FALSE(focus.openInClaude(QStringLiteral("bridge_x")));
    EXPECT_TRUE(focus.openEndedInEditor(QStringLiteral("/w/my proj"), QStringLiteral("0f8e6c2a"),
                                        QStringLiteral("vscode")));

    // Four links from three accepted calls, because the editor call opens both the folder and the
    // session.
    EXPECT_EQ(
        received(4),
        (QStringList{
            QStringLiteral("claude://claude.ai/cowork/cse_7"),
            QStringLiteral("claude://code/continue?session=local_ab-12&source=desktop_action"),
            QStringLiteral("vscode://anthropic.claude-code/open?session=0f8e6c2a"),
            QStringLiteral("vscode://file/w/my%20proj"),
        }));
}

TEST_F(LinkHandlersTest, WithoutAHandlerNothingIsOpened)
{
    registerFor({});
    Settings settings(home.path() + QStringLiteral("/settings.json"));
    DesktopWithVSCode workspace;
    test::FakeWindowSystem windows;
    windows.trusted = false;
    test::FakeProcessTable processes;
    QtScheduler scheduler;
    WindowFocus focus(workspace, windows, processes, settings, scheduler);
    // Nothing creates this program, so the editor's command line is no way to the window either.
    focus.setCodeCommands({home.path() + QStringLiteral("/bin/code")});

    Session session;
    session.id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    session.host = SessionHost::vsCode;
    session.workingDirectory = QStringLiteral("/w/my proj");
    session.hostSessionID = QStringLiteral("local_ab-12");

    // The window is named by the last part of the working directory: "/w/my proj" gives "my proj".
    EXPECT_EQ(focus.reveal(session),
              QStringLiteral("no route to the my proj window; activated app"));
    EXPECT_EQ(windows.activated, std::vector<std::int32_t>{4242});
    EXPECT_FALSE(workspace.open(QUrl(QStringLiteral("claude://claude.ai/"))));
    // With zero expected the first wait is met at once, but the second still lets a stray handler
    // finish and be counted.
    EXPECT_TRUE(received(0).isEmpty());
}
