/*
 * LinuxWorkspace is checked against a small tree of desktop entries, a mimeapps.list and, in one
 * test, a process table, all written below a temporary home. The fixture's constructor lays out
 * the common entries, a test adds its own, and workspace() then builds the object on those
 * folders. Programs it would start are recorded in a list instead of run. Only the
 * running-application test starts a process, directly through QProcess.
 */
#include "platform/xdg/LinuxWorkspace.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;

namespace {

// One recorded start. The defaulted comparison takes in the program and each argument, so a
// wrongly split argument fails a test.
struct Started {
    QString program;
    QStringList arguments;
    bool operator==(const Started&) const = default;
};

class LinuxWorkspaceTest : public ::testing::Test {
protected:
    LinuxWorkspaceTest()
    {
        folders.configHome = home.path() + QStringLiteral("/.config");
        folders.configDirs = {home.path() + QStringLiteral("/etc/xdg")};
        folders.dataHome = home.path() + QStringLiteral("/.local/share");
        folders.dataDirs = {home.path() + QStringLiteral("/usr/share")};
        // This desktop name is what makes test-mimeapps.list a candidate beside the plain
        // mimeapps.list.
        folders.desktops = {QStringLiteral("test")};
        // The program's path holds a space, so it is quoted here and must come out of the parser
        // unquoted and whole.
        system(QStringLiteral("t3code.desktop"), "Name=T3 Code\nExec=\"/opt/T3 Code/t3code\" %u\n"
                                                 "MimeType=x-scheme-handler/t3code;\n");
        system(QStringLiteral("code.desktop"),
               "Name=Visual Studio Code\nExec=/usr/share/code/code %F\nMimeType=text/plain;\n");
        system(QStringLiteral("claude-desktop.desktop"), "Name=Claude\nExec=claude-desktop %u\n");
        // Same file name as the system's entry above, so it takes that entry's place and hides the
        // application.
        user(QStringLiteral("claude-desktop.desktop"), "Hidden=true\n");
        system(QStringLiteral("browser.desktop"),
               "Name=Browser\nExec=browser %u\nMimeType=x-scheme-handler/https;\n");
        system(QStringLiteral("other.desktop"),
               "Name=Other\nExec=other %u\nMimeType=x-scheme-handler/https;\n");
        system(QStringLiteral("mail.desktop"),
               "Name=Mail\nExec=mail %u\nMimeType=x-scheme-handler/mailto;\n");
        // The first default for https is not installed, which forces the step on to other.desktop.
        // The removal takes mailto away from mail.desktop although its entry still claims the
        // scheme.
        home.write(QStringLiteral(".config/mimeapps.list"),
                   "[Default Applications]\n"
                   "x-scheme-handler/https=missing.desktop;other.desktop;\n"
                   "[Removed Associations]\n"
                   "x-scheme-handler/mailto=mail.desktop;\n");
    }

    void system(const QString& id, const QByteArray& body)
    {
        home.write(QStringLiteral("usr/share/applications/") + id,
                   "[Desktop Entry]\nType=Application\n" + body);
    }
    void user(const QString& id, const QByteArray& body)
    {
        home.write(QStringLiteral(".local/share/applications/") + id,
                   "[Desktop Entry]\nType=Application\n" + body);
    }

    // The recorder reports success for each start. It holds a pointer to the fixture, so the
    // workspace must not outlive the test.
    LinuxWorkspace workspace()
    {
        return LinuxWorkspace(folders, [this](const QString& program, const QStringList& args) {
            started.append({program, args});
            return true;
        });
    }

    test::TempHome home;
    LinuxWorkspace::Folders folders;
    QList<Started> started;
};

} // namespace

TEST_F(LinuxWorkspaceTest, LinkHandlersFollowMimeappsAndDesktopEntries)
{
    const LinuxWorkspace ws = workspace();
    const std::optional<AppInfo> t3 =
        ws.applicationForURL(QUrl(QStringLiteral("t3code://threads")));
    ASSERT_TRUE(t3);
    // The identifier is not the file name t3code.desktop but the application's known one, and the
    // program has lost its quotes and the %u.
    EXPECT_EQ(*t3, (AppInfo{QStringLiteral("com.t3tools.t3code"), QStringLiteral("T3 Code"),
                            QStringLiteral("/opt/T3 Code/t3code")}));
    // The default list skips an application that is not installed.
    EXPECT_EQ(ws.applicationForURL(QUrl(QStringLiteral("https://example.org")))->id,
              QStringLiteral("other.desktop"));
    EXPECT_EQ(ws.applicationForURL(QUrl(QStringLiteral("mailto:a@b.c"))), std::nullopt);
    EXPECT_EQ(ws.applicationForURL(QUrl(QStringLiteral("nothing://here"))), std::nullopt);
    EXPECT_EQ(ws.applicationForURL(QUrl()), std::nullopt);
    // The extension is first turned into a type, text/plain, which only code.desktop lists.
    EXPECT_EQ(ws.applicationForExtension(QStringLiteral("txt"))->id,
              QStringLiteral("com.microsoft.VSCode"));
    EXPECT_EQ(ws.applicationForExtension(QStringLiteral("no-such-extension")), std::nullopt);
}

TEST_F(LinuxWorkspaceTest, HostileConfigFilesAreNotReadNorWaitedOn)
{
    // FIFOs named like a mimeapps.list and a user's desktop entry: reading either would wait
    // for a writer that never comes.
    home.write(QStringLiteral(".local/share/applications/.keep"), "");
    // mkfifo creates no parent folders: .config exists through the constructor's mimeapps.list,
    // the applications folder through the .keep file.
    for (const QString& name : {QStringLiteral(".config/test-mimeapps.list"),
                                QStringLiteral(".local/share/applications/browser.desktop")})
        ASSERT_EQ(::mkfifo(QFile::encodeName(home.path() + u'/' + name).constData(), 0600), 0);
    // A user's entry far larger than any real one gives no entry, and so hides the system's.
    user(QStringLiteral("code.desktop"),
         "Name=Huge\nExec=huge %F\nMimeType=text/plain;\n" + QByteArray(2 * 1024 * 1024, '#'));

    const LinuxWorkspace ws = workspace();
    // The answer still comes from the plain mimeapps.list, past the FIFO that would be looked at
    // for this desktop.
    EXPECT_EQ(ws.applicationForURL(QUrl(QStringLiteral("https://example.org")))->id,
              QStringLiteral("other.desktop"));
    // Unlike the oversized entry, a FIFO does not hide the system's entry of the same name.
    EXPECT_EQ(ws.application(QStringLiteral("browser.desktop"))->name, QStringLiteral("Browser"));
    EXPECT_EQ(ws.application(QStringLiteral("com.microsoft.VSCode")), std::nullopt);
    EXPECT_EQ(ws.applicationForExtension(QStringLiteral("txt")), std::nullopt);
}

TEST_F(LinuxWorkspaceTest, InstalledApplicationsByTheirIdentifiers)
{
    const LinuxWorkspace ws = workspace();
    EXPECT_EQ(ws.application(QStringLiteral("com.microsoft.VSCode")),
              (AppInfo{QStringLiteral("com.microsoft.VSCode"), QStringLiteral("Visual Studio Code"),
                       QStringLiteral("/usr/share/code/code")}));
    // A user's entry that hides the system's hides the application.
    EXPECT_EQ(ws.application(QStringLiteral("com.anthropic.claudefordesktop")), std::nullopt);
    EXPECT_EQ(ws.application(QStringLiteral("com.exafunction.windsurf")), std::nullopt);
    // An application with no other known identifier goes by its desktop file's name.
    EXPECT_EQ(ws.application(QStringLiteral("browser.desktop"))->name, QStringLiteral("Browser"));
    // An identifier that climbs out of the applications folders names no entry.
    EXPECT_EQ(ws.application(QStringLiteral("../../etc/passwd")), std::nullopt);
}

TEST_F(LinuxWorkspaceTest, OpensOnlyHandledLinksThroughAnArgumentList)
{
    LinuxWorkspace ws = workspace();
    const QUrl link(QStringLiteral("t3code://threads/a/b"));
    EXPECT_TRUE(ws.open(link));
    // Without a handler nothing is started, so the list still holds one start afterwards.
    EXPECT_FALSE(ws.open(QUrl(QStringLiteral("nothing://x;rm -rf ~"))));
    ASSERT_EQ(started.size(), 1);
    // The whole link is a single argument and passes through no shell.
    EXPECT_EQ(started[0], (Started{QStringLiteral("xdg-open"), {link.toString()}}));

    const AppInfo code = *ws.application(QStringLiteral("com.microsoft.VSCode"));
    // %F takes the local path, not the file URL, and its space does not split the argument.
    EXPECT_TRUE(ws.open(QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), code));
    EXPECT_EQ(started.last(),
              (Started{QStringLiteral("/usr/share/code/code"), {QStringLiteral("/tmp/a b.txt")}}));
    // Launching has no target, so %u disappears instead of leaving an empty argument.
    EXPECT_TRUE(ws.launch(*ws.application(QStringLiteral("com.t3tools.t3code"))));
    EXPECT_EQ(started.last(), (Started{QStringLiteral("/opt/T3 Code/t3code"), {}}));
}

TEST(LinuxWorkspace, ExecLinesSplitAndExpand)
{
    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/w/x y"));
    const QUrl link(QStringLiteral("t3code://threads/a"));
    // No target means a plain launch; no expected list means the line must be refused, as with an
    // unclosed quote or an empty line.
    const struct {
        QString exec;
        std::optional<QUrl> target;
        std::optional<QStringList> expected;
    } cases[] = {
        {QStringLiteral("app %f"), file, QStringList{"app", "/w/x y"}},
        {QStringLiteral("app %U"), link, QStringList{"app", "t3code://threads/a"}},
        {QStringLiteral("app %u"), std::nullopt, QStringList{"app"}},
        {QStringLiteral("app --x=%u %i %c %k"), link, QStringList{"app", "--x=t3code://threads/a"}},
        {QStringLiteral("\"/opt/My App/run\" \"a \\\"q\\\" b\" 100%%"), std::nullopt,
         QStringList{"/opt/My App/run", "a \"q\" b", "100%"}},
        {QStringLiteral("app \"unclosed"), std::nullopt, std::nullopt},
        {QString(), std::nullopt, std::nullopt},
        {QStringLiteral("app $(rm) ;|"), std::nullopt, QStringList{"app", "$(rm)", ";|"}},
    };
    // In "app --x=%u %i %c %k" the link is put inside its word and the last three codes vanish,
    // leaving two arguments. "%%" becomes one percent sign, and "$(rm)" stays as text because no
    // shell reads it.
    for (const auto& c : cases)
        EXPECT_EQ(LinuxWorkspace::execArguments(c.exec, c.target), c.expected)
            << c.exec.toStdString();
}

TEST_F(LinuxWorkspaceTest, FindsARunningApplicationByItsExecutable)
{
    const QString sleep = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleep.isEmpty());
    // A copy under a name of its own, so that no other sleep on the machine can be taken for this
    // application.
    const QString copy = home.path() + QStringLiteral("/bin/purrlot-sleeper");
    // QFile::copy does not create folders; this write brings bin into being.
    home.write(QStringLiteral("bin/.keep"), "");
    ASSERT_TRUE(QFile::copy(sleep, copy));
    QFile(copy).setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    system(QStringLiteral("sleeper.desktop"), "Name=Sleeper\nExec=" + copy.toUtf8() + " %u\n");

    const LinuxWorkspace ws = workspace();
    EXPECT_EQ(ws.runningProcess(QStringLiteral("sleeper.desktop")), std::nullopt);
    QProcess child;
    // The argument also bounds the child's life should the test stop before it is killed.
    child.start(copy, {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    EXPECT_EQ(ws.runningProcess(QStringLiteral("sleeper.desktop")),
              std::int32_t(child.processId()));
    child.kill();
    // Until the child is waited for, it stays in /proc as a zombie under the same pid.
    child.waitForFinished();
    EXPECT_EQ(ws.runningProcess(QStringLiteral("sleeper.desktop")), std::nullopt);
    EXPECT_EQ(ws.runningProcess(QStringLiteral("unknown.desktop")), std::nullopt);
}

TEST_F(LinuxWorkspaceTest, TheFirstStartedProcessStandsForTheApplication)
{
    // A process table of our own: pids wrap around, so a newer process may have a smaller pid.
    folders.proc = home.path() + QStringLiteral("/proc");
    // The start time is field 22 of a stat line. Pid, name, state and parent are the first four,
    // and the 17 zeros fill fields 5 to 21. Without ticks no stat file is written, so the start is
    // unknown.
    const auto process = [this](int pid, const QByteArray& program, std::optional<int> startTicks) {
        const QString folder = QStringLiteral("proc/") + QString::number(pid);
        home.write(folder + QStringLiteral("/cmdline"), program + '\0' + "--flag" + '\0');
        if (startTicks)
            home.write(folder + QStringLiteral("/stat"),
                       QByteArray::number(pid) + " (" + program + ") S 1" +
                           QByteArray(" 0").repeated(17) + ' ' + QByteArray::number(*startTicks) +
                           " 0 0\n");
    };
    // The command lines hold just "code", while the entry's Exec is /usr/share/code/code, so the
    // file name alone has to match.
    process(300, "code", 1000);
    process(500, "code", 1000);
    process(40, "code", 5000);
    process(7, "code", std::nullopt);
    process(3, "bash", 10);

    const LinuxWorkspace ws = workspace();
    const QString code = QStringLiteral("com.microsoft.VSCode");
    // 300 and 500 both started at 1000, and the smaller pid wins the tie. 40 came later, at 5000,
    // and 3 is another program although it is the oldest.
    EXPECT_EQ(ws.runningProcess(code), 300);
    // The same workspace is asked again after each removal, so the process table must be read anew
    // on every call.
    ASSERT_TRUE(QDir(folders.proc + QStringLiteral("/300")).removeRecursively());
    EXPECT_EQ(ws.runningProcess(code), 500);
    ASSERT_TRUE(QDir(folders.proc + QStringLiteral("/500")).removeRecursively());
    // 7 has the smaller pid but no known start, and so comes after 40.
    EXPECT_EQ(ws.runningProcess(code), 40);
}
