#include "support/ProgramOnX.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

// The program's start-up and presence on a desktop without a tray host, as a user meets them.
namespace purrlot {
namespace {

using test::waitUntil;
using test::xdotool;

class AppDelegateOnX : public test::ProgramOnX {};

// The tray is waited for a few seconds; what follows takes no keyboard from the user, whether
// the board was on screen already or is shown only now.
TEST_F(AppDelegateOnX, TheTrayWaitLeavesTheKeyboardWithTheUser)
{
    const QString other = startOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    struct Case {
        const char* name;
        const char* atStart;
    };
    for (const Case c : {Case{"a board on screen, then tray only", "both"},
                         Case{"tray only from the start", "menuBar"}}) {
        SCOPED_TRACE(c.name);
        writeSettings({{QStringLiteral("presence"), QLatin1String(c.atStart)}});
        QElapsedTimer started;
        started.start();
        startProgram(false);
        if (QLatin1String(c.atStart) == QLatin1String("both")) {
            ASSERT_TRUE(waitUntil([this] { return !(m_window = test::boardWindow()).isEmpty(); }));
            writeSettings({{QStringLiteral("presence"), QStringLiteral("menuBar")}});
        }
        QThread::msleep(300);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
        // Through the wait (the board tray-only from the start shows at its end) and a second
        // past it, the keyboard never leaves the other program.
        QElapsedTimer after;
        while (!after.isValid() || after.elapsed() < 1000) {
            ASSERT_EQ(test::activeWindow().toStdString(), other.toStdString())
                << "after " << started.elapsed() << " ms";
            QThread::msleep(200);
            const bool waited = QLatin1String(c.atStart) == QLatin1String("both")
                                    ? started.elapsed() > 5500
                                    : !test::boardWindow().isEmpty();
            if (waited && !after.isValid())
                after.start();
            ASSERT_LT(started.elapsed(), 15000) << "the board never showed";
        }
        test::stop(m_program);
    }
}

// A second start on the same home brings the running board forward and ends.
TEST_F(AppDelegateOnX, ASecondStartBringsTheFirstBoardForwardAndEnds)
{
    startProgram();
    xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), m_window});
    ASSERT_TRUE(waitUntil([this] { return test::isIconic(m_window); }));
    QProcess& second = *m_others.emplace_back(new QProcess);
    start(second, false);
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second program is still running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([this] { return !test::isIconic(m_window); }, 3000))
        << "the first board stayed minimised";
    EXPECT_EQ(m_program.state(), QProcess::Running);
    EXPECT_EQ(test::boardWindow(), m_window) << "one board";

    // Once the first has ended, a start runs again.
    test::stop(m_program);
    startProgram();
    QThread::msleep(500);
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

// A session whose process is killed, its registry file left behind, leaves the board at once.
TEST_F(AppDelegateOnX, AKilledSessionLeavesTheBoardWithinTwoSeconds)
{
    addSessions(2);
    startProgram();
    const int two = 2 * 104 + 24 + 8;
    const int one = 104 + 24;
    ASSERT_TRUE(waitUntil([this, two] { return board().width() == two; })) << board().width();
    // Well past the reads that start-up makes.
    QThread::msleep(1500);
    QElapsedTimer killed;
    m_sessions.back()->stop();
    killed.start();
    ASSERT_TRUE(waitUntil([this, one] { return board().width() == one; }, 10000))
        << "the tile stayed";
    EXPECT_LT(killed.elapsed(), 2000);
}

} // namespace
} // namespace purrlot
