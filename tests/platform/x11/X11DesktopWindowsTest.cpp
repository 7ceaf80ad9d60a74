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
    void SetUp() override
    {
        test::OpenboxSuite::SetUp();
        // Openbox announces itself before it has finished starting, and a window mapped in
        // between is held up for seconds.
        QThread::msleep(500);
    }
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

} // namespace
} // namespace purrlot
