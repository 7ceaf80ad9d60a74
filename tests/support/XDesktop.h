#pragma once

// What the tests that drive the program on the test's X server share: running a desktop tool
// and reading its answer, waiting for a condition (Wait.h), the program's environment and its
// board window, trayer as the tray and the program's icon in it, stopping a child, and one
// openbox window manager for a whole suite.
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

namespace purrlot::test {

// A tool's standard output, trimmed; empty when it does not finish within 5 s.
inline QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The same for a tool that always ends of itself, however busy the machine: it is waited for
// to the end (the test's own time limit bounds it), where `run` gives up after five seconds. A
// screenshot of the whole screen takes longer than that on a loaded machine.
inline QString runToEnd(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible windows that `xdotool search` finds by `criteria`, as it names them. xdotool gives
// up with an X error and an empty list when a window it walks past goes away meanwhile, as
// windows of the program and of the window manager do while the program works: it is asked
// again then, and only an answer without an error counts.
inline QStringList visibleWindows(const QStringList& criteria)
{
    QString found;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QProcess process;
        process.start(QStringLiteral("xdotool"),
                      QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} +
                          criteria);
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished();
            continue;
        }
        if (process.readAllStandardError().contains("X Error"))
            continue;
        found = QString::fromUtf8(process.readAllStandardOutput());
        break;
    }
    return found.split(u'\n', Qt::SkipEmptyParts);
}

// The environment to start the program in: its files below `home`, its windows on this X server.
inline QProcessEnvironment programEnvironment(const TempHome& home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       home.path() + QStringLiteral("/.local/share"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // The program's lock and socket go to a runtime folder of the test's own.
    const QString runtime = home.path() + QStringLiteral("/.run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

// The program's board window as xdotool names it, or empty while none is shown.
inline QString boardWindow()
{
    const QStringList found =
        visibleWindows({QStringLiteral("--name"), QStringLiteral("^Purrlot$")});
    return found.isEmpty() ? QString() : found.front();
}

// Starts trayer as the desktop's tray, a panel 100 by 24 at the screen's top right; whether
// its panel came up.
inline bool startTrayer(QProcess& trayer)
{
    trayer.start(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                  QStringLiteral("--width"), QStringLiteral("100"), QStringLiteral("--heighttype"),
                  QStringLiteral("pixel"), QStringLiteral("--height"), QStringLiteral("24")});
    return trayer.waitForStarted(5000) && waitUntil([] {
               return run(QStringLiteral("xwininfo"),
                          {QStringLiteral("-root"), QStringLiteral("-tree")})
                   .contains(QStringLiteral("(\"panel\" \"trayer\")"));
           });
}

// The X id of the program's icon embedded in trayer's panel, or empty.
inline QString trayIconWindow()
{
    const auto depth = [](const QString& line) {
        return line.indexOf(QRegularExpression(QStringLiteral("\\S")));
    };
    const QStringList lines =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
            .split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral("(\"panel\" \"trayer\")")))
            continue;
        const qsizetype panel = depth(lines[i]);
        for (qsizetype j = i + 1; j < lines.size() && depth(lines[j]) > panel; ++j) {
            if (lines[j].contains(QStringLiteral("(\"purrlot\" \"Purrlot\")")))
                return lines[j].trimmed().section(u' ', 0, 0);
        }
    }
    return {};
}

inline void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished();
    }
}

// How long a desktop (a server, a window manager) may take to come up, however busy the
// machine: long enough for a load of many processes a core, well inside the test's own limit.
inline constexpr int desktopStartLimit = 120000;

// What xprop says of `arguments`, with its complaints, for a test that failed to say why.
inline QString xpropSays(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("xprop"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("(xprop gave no answer in 5 s)");
    }
    return QString::fromUtf8(process.readAll()).trimmed();
}

// Whether a window manager runs on this display and has finished starting. The root window
// names the manager's check window, which names itself (the name a manager that went away
// left behind names no such window); and the manager has listed the windows it manages, as
// openbox does last as it starts: a window mapped before that is held up for seconds.
inline bool windowManagerUp()
{
    const QString root = run(QStringLiteral("xprop"),
                             {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                              QStringLiteral("_NET_CLIENT_LIST")});
    static const QRegularExpression check(
        QStringLiteral("_NET_SUPPORTING_WM_CHECK\\(WINDOW\\): window id # (0x[0-9a-f]+)"));
    const QRegularExpressionMatch named = check.match(root);
    if (!named.hasMatch() || !root.contains(QStringLiteral("_NET_CLIENT_LIST(WINDOW)")))
        return false;
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), named.captured(1),
                                         QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .endsWith(named.captured(1));
}

// Waits while `manager` runs until it is up on this display, or `deadline` passes; gives why
// it is not up, or nothing once it is.
inline QString waitForWindowManager(const QProcess& manager, QDeadlineTimer deadline)
{
    while (manager.state() != QProcess::NotRunning && !windowManagerUp() && !deadline.hasExpired())
        QThread::msleep(100);
    if (windowManagerUp())
        return {};
    const QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
    if (manager.state() == QProcess::NotRunning)
        return QStringLiteral("%1 ended (%2, exit code %3) before it came up on DISPLAY %4")
            .arg(manager.program(), manager.errorString())
            .arg(manager.exitCode())
            .arg(display);
    // Which server the display reaches (by its size), and where the manager waits and what it
    // holds open: whether it ever reached a server, and which.
    const QString pid = QString::number(manager.processId());
    QFile wchan(QStringLiteral("/proc/%1/wchan").arg(pid));
    const QString waits = wchan.open(QIODevice::ReadOnly) ? QString::fromLatin1(wchan.readAll())
                                                          : QStringLiteral("?");
    QStringList open;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd :
         fds.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        open << fd.fileName() + u'=' + fd.symLinkTarget();
    const QString root =
        xpropSays({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK"),
                   QStringLiteral("_NET_CLIENT_LIST"), QStringLiteral("_OPENBOX_PID")});
    const QString size = run(QStringLiteral("xdpyinfo"), {})
                             .section(QStringLiteral("dimensions:"), 1, 1)
                             .section(u'\n', 0, 0)
                             .trimmed();
    return QStringLiteral("%1 (pid %2) runs but is not up on DISPLAY %3 after %4 s; the root "
                          "window there (%5) says: %6; %1 waits in %7 and holds %8")
        .arg(manager.program(), pid, display)
        .arg(desktopStartLimit / 1000)
        .arg(size, root, waits, open.join(u' '));
}

// One window manager for the whole suite: replacing it between tests races with the old one
// going away and, on a busy machine, can outlast a test's wait.
class OpenboxSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        QDeadlineTimer deadline(desktopStartLimit);
        s_openbox = new QProcess;
        // Its complaints land in the test's log, so a window manager that gives up says why.
        s_openbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_openbox->start(QStringLiteral("openbox"), {QStringLiteral("--replace")});
        s_openbox->waitForStarted(-1);
        s_failure = waitForWindowManager(*s_openbox, deadline);
    }

    static void TearDownTestSuite()
    {
        stop(*s_openbox);
        delete s_openbox;
        s_openbox = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        ASSERT_EQ(s_openbox->state(), QProcess::Running)
            << "openbox ended (exit code " << s_openbox->exitCode() << ")";
    }

private:
    static inline QProcess* s_openbox = nullptr;
    static inline QString s_failure;
};

} // namespace purrlot::test
