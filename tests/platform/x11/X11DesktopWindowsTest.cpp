#include "platform/x11/X11DesktopWindows.h"

#include "support/XDesktop.h"

#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QWidget>
#include <gtest/gtest.h>

// Other programs' windows as openbox stacks them, with their frames, on the test's X server.
namespace purrlot {
namespace {

using test::pumpUntil;
using test::run;

class X11DesktopWindowsTest : public test::OpenboxSuite {
protected:
    // (The suite waits until openbox has finished starting: a window mapped while it starts
    // is held up for seconds.)
    void TearDown() override { test::stop(terminal); }

    const DesktopWindows::Window* at(const std::vector<DesktopWindows::Window>& windows,
                                     QPoint point) const
    {
        for (const DesktopWindows::Window& window : windows) {
            if (window.frame.contains(point))
                return &window;
        }
        return nullptr;
    }

    X11DesktopWindows desktop;
    QProcess terminal;
};

TEST_F(X11DesktopWindowsTest, ListsShownWindowsFrontmostFirstWithFramesAndSkipsMinimisedOnes)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget ours;
    ours.setWindowTitle(QStringLiteral("ours"));
    ours.setGeometry(200, 200, 300, 200);
    ours.show();
    ASSERT_TRUE(
        pumpUntil([&] { return at(desktop.stacking(), QPoint(350, 300)) != nullptr; }, 10000));
    const auto shown = desktop.stacking();
    const DesktopWindows::Window* mine = at(shown, QPoint(350, 300));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->ours);
    // Openbox's title bar and borders are part of the frame.
    const QRect client = ours.geometry();
    EXPECT_TRUE(mine->frame.contains(client)) << "frame round the client";
    EXPECT_LT(mine->frame.top(), client.top()) << "the title bar";

    terminal.start(QStringLiteral("xterm"),
                   {QStringLiteral("-T"), QStringLiteral("other"), QStringLiteral("-geometry"),
                    QStringLiteral("40x10+300+250")});
    ASSERT_TRUE(terminal.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil(
        [&] {
            const auto windows = desktop.stacking();
            return windows.size() >= 2 && !windows.front().ours;
        },
        10000))
        << "the newer window stands in front";
    const auto windows = desktop.stacking();
    EXPECT_TRUE(windows.front().frame.contains(QPoint(350, 300)));
    EXPECT_FALSE(at(windows, QPoint(350, 300))->ours) << "the frontmost at the point";

    const QString id =
        run(QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("^other$")})
            .section(u'\n', 0, 0);
    ASSERT_FALSE(id.isEmpty());
    run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), id});
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto now = desktop.stacking();
            return now.size() == 1 && now.front().ours;
        },
        10000))
        << "a minimised window is no obstacle";
}

// Each read answers for the windows as they are now, though the list of them stays the same
// from one read to the next.
TEST_F(X11DesktopWindowsTest, EachReadSeesWindowsMovedRaisedAndClosedSinceTheLast)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Made first, shown last: a window new to the list whose id comes before the others'.
    QWidget late;
    late.setGeometry(100, 500, 150, 100);
    late.winId();
    QWidget first;
    QWidget second;
    first.setGeometry(100, 100, 200, 150);
    second.setGeometry(400, 100, 200, 150);
    first.show();
    second.show();
    const auto both = [&] {
        const auto now = desktop.stacking();
        return at(now, QPoint(200, 175)) && at(now, QPoint(500, 175));
    };
    ASSERT_TRUE(pumpUntil(both, 10000));
    const std::size_t count = desktop.stacking().size();

    late.show();
    // Every read, not only the last: a read may see the new window before openbox has placed it,
    // but never with another window's frame.
    bool borrowed = false;
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto now = desktop.stacking();
            for (const DesktopWindows::Window& window : now)
                borrowed = borrowed || (window.frame.contains(QPoint(200, 175)) &&
                                        &window != at(now, QPoint(200, 175)));
            const DesktopWindows::Window* shown = at(now, QPoint(175, 550));
            return now.size() == count + 1 && shown && at(now, QPoint(200, 175)) &&
                   at(now, QPoint(500, 175));
        },
        10000))
        << "a window shown since the last read";
    EXPECT_FALSE(borrowed) << "a window shown since the last read has its own frame";
    late.close();
    ASSERT_TRUE(pumpUntil([&] { return desktop.stacking().size() == count; }, 10000));

    second.move(700, 400);
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto now = desktop.stacking();
            return at(now, QPoint(800, 475)) && !at(now, QPoint(500, 175));
        },
        10000))
        << "a window moved shows where it went";

    first.move(650, 350);
    first.raise();
    first.activateWindow();
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto now = desktop.stacking();
            const DesktopWindows::Window* front = at(now, QPoint(760, 440));
            return front && front->frame.contains(QPoint(660, 360)) &&
                   !front->frame.contains(QPoint(880, 540));
        },
        10000))
        << "the raised window is the frontmost where the two overlap";

    second.close();
    EXPECT_TRUE(pumpUntil(
        [&] {
            const auto now = desktop.stacking();
            return now.size() == count - 1 && !at(now, QPoint(880, 540));
        },
        10000))
        << "a closed window is gone";
}

} // namespace
} // namespace purrlot
