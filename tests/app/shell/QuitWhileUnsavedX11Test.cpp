// The program on a disk that refuses its writes (a file size limit here, which the disk's own
// "No space left on device" would be the same as): Quit from its keys asks first and "Cancel"
// keeps it running; a quit by a signal, or by the display ending under it at a logout, which
// nobody can be asked about, says on the terminal what it did not save.
#include "support/ProgramOnX.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace purrlot {
namespace {

class QuitWhileUnsavedOnX : public test::ProgramOnX {
protected:
    // The program with three sessions on its board, once it has had time to write what it saw
    // of them and been refused.
    void startOnRefusingDisk()
    {
        addSessions(3);
        // Every file the program writes may hold 8 bytes: its memory of the sessions seen,
        // written once they are read, is refused, as is anything else of ours.
        m_program.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit {
                8, 8
            };
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        startProgram();
        if (HasFatalFailure())
            return;
        QThread::msleep(1500);
    }
};

// Its own display, which the test ends.
class QuitWhileUnsavedAtLogoutOnX : public QuitWhileUnsavedOnX {};

TEST_F(QuitWhileUnsavedOnX, KeysAskFirstAndASignalSaysWhatWasLost)
{
    startOnRefusingDisk();
    if (HasFatalFailure())
        return;

    // The board gets the keyboard from a click on its edge, then Ctrl+Q.
    const QRect shown = board();
    test::xdotool({QStringLiteral("mousemove"), QString::number(shown.x() + 4),
                   QString::number(shown.y() + 40)});
    test::xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(test::waitUntil([this] { return test::activeWindow() == m_window; }, 3000));
    const QStringList before =
        test::visibleWindows({QStringLiteral("--pid"), QString::number(m_program.processId())});
    test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    QString question;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            for (const QString& window : test::visibleWindows(
                     {QStringLiteral("--pid"), QString::number(m_program.processId())})) {
                if (!before.contains(window) && test::windowGeometry(window).width() > 100)
                    question = window;
            }
            return !question.isEmpty();
        },
        5000))
        << "no question";
    EXPECT_EQ(m_program.state(), QProcess::Running) << "quit without asking";
    test::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), question});
    test::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(test::waitUntil(
        [&] {
            return !test::visibleWindows(
                        {QStringLiteral("--pid"), QString::number(m_program.processId())})
                        .contains(question);
        },
        3000))
        << "the question stayed";
    QThread::msleep(500);
    ASSERT_EQ(m_program.state(), QProcess::Running) << "Cancel quit";

    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(30000));
    const QString said = QString::fromLocal8Bit(m_program.readAll());
    EXPECT_EQ(m_program.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Purrlot quit without saving your ")))
        << said.toStdString();
}

TEST_F(QuitWhileUnsavedAtLogoutOnX, TheDisplayEndingSaysWhatWasLost)
{
    startOnRefusingDisk();
    if (HasFatalFailure())
        return;

    endDisplay();
    ASSERT_TRUE(m_program.waitForFinished(30000)) << "still running without a display";
    const QString said = QString::fromLocal8Bit(m_program.readAll());
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Purrlot quit without saving your ")))
        << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("Purrlot quit without saving")), 1) << said.toStdString();
}

} // namespace
} // namespace purrlot
