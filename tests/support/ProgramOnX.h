#pragma once

// The program on an X server of its own the size of a laptop's screen (1280 × 800), with openbox
// as its window manager and no tray host, driven and read back with xdotool and xprop as a
// user's desktop would. The server is the suite's: the tests that share the display of the test
// run keep theirs.
#include "support/SleepChild.h"
#include "support/TempHome.h"
#include "support/XDesktop.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace purrlot::test {

inline void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

// x, y, width and height of a window.
inline QRect windowGeometry(const QString& window)
{
    const QString text = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                         QStringLiteral("--shell"), window});
    auto value = [&text](const char* key) {
        const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                      QRegularExpression::MultilineOption);
        return line.match(text).captured(1).toInt();
    };
    return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
}

// The window that has the keyboard, in decimal as xdotool names windows.
inline QString activeWindow()
{
    return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
}

// The first visible window whose whole name is `name`.
inline QString windowNamed(const QString& name)
{
    const QStringList found = visibleWindows(
        {QStringLiteral("--name"), QStringLiteral("^%1$").arg(QRegularExpression::escape(name))});
    return found.isEmpty() ? QString() : found.front();
}

inline bool isIconic(const QString& window)
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
        .contains(QStringLiteral("Iconic"));
}

class ProgramOnX : public ::testing::Test {
protected:
    static constexpr QRect screen{0, 0, 1280, 800};

    static void SetUpTestSuite() { startDesktop(QStringLiteral("1280x800x24")); }

    // The server with one screen of `size` ("1280x800x24") and the window manager; `arrange`
    // runs once the window manager is connected (the server would start afresh when its last
    // client left, forgetting what was arranged).
    static void startDesktop(const QString& size, const std::function<void()>& arrange = {})
    {
        QDeadlineTimer deadline(desktopStartLimit);
        s_previousDisplay = qgetenv("DISPLAY");
        s_failure.clear();
        s_server = new QProcess;
        s_openbox = new QProcess;
        // The server's and the window manager's complaints land in the test's log, so that a
        // display or a window manager that gives up says why.
        s_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s_openbox->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The server picks a free display and says which once it takes connections. It keeps
        // its state when its last client leaves: else each look of ours (xprop, xdotool)
        // before the window manager connects ends in a reset, which a connection made at that
        // moment can fall into.
        s_server->start(QStringLiteral("Xvfb"),
                        {QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"), size,
                         QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                         QStringLiteral("-noreset")});
        QByteArray number;
        if (s_server->waitForStarted(-1)) {
            while (!number.contains('\n') && !deadline.hasExpired() &&
                   s_server->state() == QProcess::Running) {
                s_server->waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 1000)));
                number += s_server->readAllStandardOutput();
            }
        }
        if (!number.contains('\n')) {
            s_failure =
                s_server->state() == QProcess::Running
                    ? QStringLiteral("Xvfb named no display within %1 s")
                          .arg(desktopStartLimit / 1000)
                    : QStringLiteral("Xvfb ended (%1, exit code %2) before it named a display")
                          .arg(s_server->errorString())
                          .arg(s_server->exitCode());
            return;
        }
        qputenv("DISPLAY", ":" + number.trimmed());
        s_openbox->start(QStringLiteral("openbox"), {});
        s_openbox->waitForStarted(-1);
        s_failure = waitForWindowManager(*s_openbox, deadline);
        if (s_failure.isEmpty() && arrange)
            arrange();
    }

    static void TearDownTestSuite()
    {
        stop(*s_openbox);
        delete s_openbox;
        stop(*s_server);
        delete s_server;
        qputenv("DISPLAY", s_previousDisplay);
    }

    void SetUp() override
    {
        ASSERT_TRUE(s_failure.isEmpty()) << s_failure.toStdString();
        ASSERT_EQ(s_server->state(), QProcess::Running)
            << "Xvfb ended (exit code " << s_server->exitCode() << ")";
        ASSERT_EQ(s_openbox->state(), QProcess::Running)
            << "openbox ended (exit code " << s_openbox->exitCode() << ")";
        m_settingsFile = m_home.paths().settingsFile();
        // The pointer rests in a corner, off the board, which holds its tiles while it is over.
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790")});
    }

    void TearDown() override
    {
        stop(m_program);
        for (QProcess* other : m_others)
            stop(*other);
        qDeleteAll(m_others);
    }

    void writeSettings(const QJsonObject& object) const
    {
        m_home.write(m_settingsFile.mid(m_home.path().size() + 1), QJsonDocument(object).toJson());
    }

    QJsonObject settings() const
    {
        QFile file(m_settingsFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    // `count` live Claude Code sessions, one sleeping process each, a quarter of them waiting.
    void addSessions(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_sessions.push_back(std::make_unique<SleepChild>());
            m_startedAt.push_back(QDateTime::currentMSecsSinceEpoch());
            const int n = int(m_sessions.size());
            writeSession(n, n % 4 == 0 ? QStringLiteral("waiting") : QStringLiteral("idle"));
        }
    }

    // The record of the `n`th session (from 1), with its status.
    void writeSession(int n, const QString& status)
    {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 pid = m_sessions.at(std::size_t(n - 1))->pid();
        QJsonObject record{
            {QStringLiteral("pid"), pid},
            {QStringLiteral("sessionId"),
             QStringLiteral("00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'))},
            {QStringLiteral("cwd"), m_home.path() + QStringLiteral("/src/project-%1").arg(n)},
            {QStringLiteral("name"), QStringLiteral("task %1").arg(n)},
            {QStringLiteral("entrypoint"), QStringLiteral("cli")},
            {QStringLiteral("kind"), QStringLiteral("interactive")},
            {QStringLiteral("status"), status},
            {QStringLiteral("startedAt"), double(m_startedAt.at(std::size_t(n - 1)))},
            {QStringLiteral("statusUpdatedAt"), double(now - n * 60'000)},
        };
        m_home.write(QStringLiteral(".claude/sessions/%1.json").arg(pid),
                     QJsonDocument(record).toJson(QJsonDocument::Compact));
    }

    // Starts the program on this home; with `waitForBoard`, until its board is on screen.
    void start(QProcess& program, bool waitForBoard = true)
    {
        program.setProcessEnvironment(programEnvironment(m_home));
        program.start(QStringLiteral(PURRLOT_BINARY), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        if (!waitForBoard)
            return;
        ASSERT_TRUE(waitUntil([this] { return !(m_window = boardWindow()).isEmpty(); }))
            << "no board window";
    }

    void startProgram(bool waitForBoard = true) { start(m_program, waitForBoard); }

    // Another program the user works in, with the keyboard.
    QString startOtherProgram()
    {
        auto* other = new QProcess;
        m_others.push_back(other);
        other->start(QStringLiteral("xterm"),
                     {QStringLiteral("-title"), QStringLiteral("other-program")});
        QString window;
        waitUntil([&window] {
            return !(window = windowNamed(QStringLiteral("other-program"))).isEmpty();
        });
        if (!window.isEmpty())
            xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        return window;
    }

    QRect board() const { return windowGeometry(m_window); }

    // The server goes away under its clients at once, as at a logout that ends the display
    // before the programs on it are asked to quit. The rest of the suite has no display.
    static void endDisplay()
    {
        s_server->kill();
        s_server->waitForFinished();
    }

    TempHome m_home;
    QString m_settingsFile;
    std::vector<std::unique_ptr<SleepChild>> m_sessions;
    std::vector<qint64> m_startedAt; // each session's, as its record has it
    QProcess m_program;
    QList<QProcess*> m_others;
    QString m_window;

private:
    static inline QProcess* s_server = nullptr;
    static inline QProcess* s_openbox = nullptr;
    static inline QByteArray s_previousDisplay;
    static inline QString s_failure; // why the desktop did not come up
};

} // namespace purrlot::test
