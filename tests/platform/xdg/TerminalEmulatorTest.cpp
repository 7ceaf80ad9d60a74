#include "platform/xdg/TerminalEmulator.h"

#include "core/search/SessionActions.h"
#include "core/base/Clock.h"
#include "support/FakeWorkspaceForActions.h"
#include "support/ScopedEnv.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using Launch = TerminalEmulator::Launch;

// Stands in for the search of PATH. A name matches a whole path or the part after a slash, so
// "kitty" and "/usr/bin/kitty" both find "/usr/bin/kitty", while "term" does not find
// "/usr/bin/xterm". A null string means not installed.
TerminalEmulator::Finder installed(const QStringList& programs)
{
    return [programs](const QString& name) {
        for (const QString& program : programs) {
            if (program == name || program.endsWith(u'/' + name))
                return program;
        }
        return QString();
    };
}

using test::ScopedEnv;

} // namespace

TEST(TerminalEmulator, ChoosesTheTerminalAndItsArgumentForm)
{
    // The space in the script's path matters: each expected launch holds the path as a single list
    // element, neither split nor quoted.
    const QString s = QStringLiteral("/run/x/Purrlot/Resume/a b.command");
    const struct {
        const char* name;
        QString variable;
        QStringList programs;
        // Empty when no terminal is found, as in the last row, where the variable names a missing
        // program and nothing else is installed.
        std::optional<Launch> launch;
    } cases[] = {
        {"$TERMINAL first",
         QStringLiteral("kitty"),
         {QStringLiteral("/usr/bin/kitty"), QStringLiteral("/usr/bin/xterm")},
         Launch{QStringLiteral("/usr/bin/kitty"), {s}}},
        {"unknown $TERMINAL",
         QStringLiteral("/opt/t/myterm"),
         {QStringLiteral("/opt/t/myterm")},
         Launch{QStringLiteral("/opt/t/myterm"), {QStringLiteral("-e"), s}}},
        {"$TERMINAL not installed",
         QStringLiteral("nothere"),
         {QStringLiteral("/usr/bin/x-terminal-emulator")},
         Launch{QStringLiteral("/usr/bin/x-terminal-emulator"), {QStringLiteral("-e"), s}}},
        {"gnome-terminal",
         {},
         {QStringLiteral("/usr/bin/gnome-terminal"), QStringLiteral("/usr/bin/xterm")},
         Launch{QStringLiteral("/usr/bin/gnome-terminal"), {QStringLiteral("--"), s}}},
        {"xfce4-terminal",
         {},
         {QStringLiteral("/usr/bin/xfce4-terminal")},
         Launch{QStringLiteral("/usr/bin/xfce4-terminal"), {QStringLiteral("-x"), s}}},
        {"wezterm",
         {},
         {QStringLiteral("/usr/bin/wezterm")},
         Launch{QStringLiteral("/usr/bin/wezterm"),
                {QStringLiteral("start"), QStringLiteral("--"), s}}},
        {"foot",
         {},
         {QStringLiteral("/usr/bin/foot")},
         Launch{QStringLiteral("/usr/bin/foot"), {s}}},
        {"konsole before xterm",
         {},
         {QStringLiteral("/usr/bin/xterm"), QStringLiteral("/usr/bin/konsole")},
         Launch{QStringLiteral("/usr/bin/konsole"), {QStringLiteral("-e"), s}}},
        {"none", QStringLiteral("nothere"), {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TerminalEmulator::choose(s, c.variable, installed(c.programs)), c.launch)
            << c.name;
}

// The generic x-terminal-emulator name says nothing about the arguments its program takes, so
// choose resolves the link and goes by the target's name. A link to kitty gets the bare script and
// a link to xterm gets -e, yet the program started is still the system's link. A link to
// gnome-terminal.wrapper starts gnome-terminal itself with -- when that is installed, and
// otherwise keeps the link with -e.
TEST(TerminalEmulator, SystemChoiceIsAskedInTheFormOfTheTerminalItLinksTo)
{
    const QString s = QStringLiteral("/run/x/Purrlot/Resume/a b.command");
    const QString system = QStringLiteral("/usr/bin/x-terminal-emulator");
    // The target is captured by value because the returned function outlives this call. It ignores
    // the path it is asked about, so every lookup gives the row's target.
    const auto linkingTo = [](QString target) {
        return [target](const QString&) { return target; };
    };
    const struct {
        const char* name;
        QString target;
        QStringList programs;
        Launch launch;
    } cases[] = {
        {"xterm", QStringLiteral("/usr/bin/xterm"), {system}, {system, {QStringLiteral("-e"), s}}},
        {"kitty", QStringLiteral("/usr/bin/kitty"), {system}, {system, {s}}},
        {"wrapped gnome-terminal",
         QStringLiteral("/usr/bin/gnome-terminal.wrapper"),
         {system, QStringLiteral("/usr/bin/gnome-terminal")},
         {QStringLiteral("/usr/bin/gnome-terminal"), {QStringLiteral("--"), s}}},
        {"wrapper alone",
         QStringLiteral("/usr/bin/gnome-terminal.wrapper"),
         {system},
         {system, {QStringLiteral("-e"), s}}},
    };
    // The empty variable leaves $TERMINAL out of the decision, so the system's choice is what gets
    // tested.
    for (const auto& c : cases)
        EXPECT_EQ(TerminalEmulator::choose(s, {}, installed(c.programs), linkingTo(c.target)),
                  c.launch)
            << c.name;
}

// Members are built in the order they are declared, and that order counts: scripts() reads home,
// and actions is given the workspace, emulator and clock, so all of these must stay above it. The
// environment changes are optionals because their values need the paths worked out in SetUp.
class ResumeInTerminalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString bin = home.path() + QStringLiteral("/bin");
        // The terminal notes its arguments and runs what follows its -e.
        writeProgram(bin + QStringLiteral("/recorder"), "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" +
                                                            QFile::encodeName(args()) +
                                                            "'\nshift\nexec \"$@\"\n");
        // The braces send both commands to one file: the arguments one to a line, then the working
        // directory as the last line.
        writeProgram(bin + QStringLiteral("/claude"),
                     "#!/bin/sh\n{ printf '%s\\n' \"$@\"; pwd; } > '" + QFile::encodeName(out()) +
                         "'\n");
        // The name recorder belongs to no known terminal, so it is started in the fallback form,
        // -e and then the script. The recorder's shift relies on exactly one argument standing
        // before the command.
        terminal.emplace("TERMINAL", QFile::encodeName(bin + QStringLiteral("/recorder")));
        path.emplace("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
        // The script ends in the user's shell; here one that exits at once.
        shell.emplace("SHELL", "/bin/true");
    }

    // Returns void because a failed ASSERT_TRUE leaves the function with a plain return. It ends
    // only this helper, not the test that called it.
    static void writeProgram(const QString& file, const QByteArray& text)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString args() const { return home.path() + QStringLiteral("/terminal-args"); }
    QString out() const { return home.path() + QStringLiteral("/claude-out"); }
    QString scripts() const { return home.path() + QStringLiteral("/run/Purrlot/Resume"); }

    // Reads the file again and again until it ends in a newline, since another process writes it
    // and may not have begun. On a timeout it gives empty bytes, so the caller's comparison fails
    // rather than matching part of the output.
    QByteArray waitFor(const QString& file) const
    {
        QByteArray bytes;
        const bool complete = test::waitUntil(
            [&] {
                QFile f(file);
                bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
                return bytes.endsWith('\n');
            },
            10000);
        return complete ? bytes : QByteArray();
    }

    test::TempHome home;
    std::optional<ScopedEnv> terminal, path, shell;
    test::FakeWorkspaceForActions workspace;
    TerminalEmulator emulator;
    SystemClock clock;
    SessionActions actions{workspace, emulator, clock, scripts(), {}};
};

// The quote in the name would end a single-quoted shell string, and the $(touch ...) after it
// would then run and create the file pwned. Resuming must instead enter the folder of exactly that
// name.
TEST_F(ResumeInTerminalTest, AHostileFolderNameReachesClaudeOnlyAsAFolder)
{
    const QString id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    const QString pwned = home.path() + QStringLiteral("/pwned");
    const QString folder =
        home.path() + QStringLiteral("/a'$(touch ") + pwned + QStringLiteral(")'b");
    // The pwned path inside the name contains slashes, so this makes a chain of nested folders,
    // the last of which is called pwned)'b.
    ASSERT_TRUE(QDir().mkpath(folder));

    SearchEntry entry;
    entry.edit().session.id = id;
    entry.edit().folder = folder;
    entry.folderExists = true;
    actions.resume(entry, SessionActions::Terminal::terminal);

    // The script is named after the folder's last component and the first eight characters of the
    // session id.
    const QString script = scripts() + u'/' + QStringLiteral("pwned)'b 0f8e6c2a.command");
    // The script's path has a space in it but comes back on one line, which shows that it arrived
    // as one argument.
    EXPECT_EQ(QString::fromUtf8(waitFor(args())), QStringLiteral("-e\n") + script + u'\n');
    EXPECT_EQ(QString::fromUtf8(waitFor(out())),
              QStringLiteral("--resume\n") + id + u'\n' + folder + u'\n');
    // Looked at only after claude's output has arrived, because by then the script has already
    // dealt with the folder name.
    EXPECT_FALSE(QFileInfo::exists(pwned));
    EXPECT_EQ(workspace.beeps, 0);
}

// Resuming writes a script and has it run, so a link in place of the scripts folder must stop it
// before either happens: one beep, nothing in the link's target and no terminal started.
TEST_F(ResumeInTerminalTest, AScriptsFolderPlantedAsALinkIsRefused)
{
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // Only the parent is made, with access for its owner alone, so the name of the scripts folder
    // is free for the link and the link is the one unusual thing about the path.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(scripts()).path()));
    QFile::setPermissions(QFileInfo(scripts()).path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(QFile::link(elsewhere, scripts()));

    SearchEntry entry;
    entry.edit().session.id = QStringLiteral("0f8e6c2a-1b2c-4d5e-8f90-123456789abc");
    entry.edit().folder = home.path();
    entry.folderExists = true;
    actions.resume(entry, SessionActions::Terminal::terminal);

    EXPECT_EQ(workspace.beeps, 1);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(args()));
}
