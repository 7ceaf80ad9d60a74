#include "support/ProgramOnX.h"

#include <QJsonArray>
#include <QThread>
#include <gtest/gtest.h>

// The board on a desktop of two monitors side by side, the laptop's on the left and a smaller
// one to its right, as one X screen that RandR divides.
namespace purrlot {
namespace {

using test::run;
using test::waitUntil;
using test::xdotool;

class TwoMonitorsOnX : public test::ProgramOnX {
protected:
    static void SetUpTestSuite()
    {
        startDesktop(QStringLiteral("2304x800x24"), [] {
            run(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), QStringLiteral("left"),
                 QStringLiteral("1280/338x800/211+0+0"), QStringLiteral("screen")});
            run(QStringLiteral("xrandr"),
                {QStringLiteral("--setmonitor"), QStringLiteral("right"),
                 QStringLiteral("1024/271x768/203+1280+0"), QStringLiteral("none")});
        });
    }

    // Pressed on the board's background (its left margin) and moved in steps, as a hand would.
    void dragBoardBy(const QPoint& by) const
    {
        const QPoint from = board().topLeft() + QPoint(6, 40);
        xdotool({QStringLiteral("mousemove"), QString::number(from.x()),
                 QString::number(from.y())});
        QThread::msleep(150);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 10; ++step) {
            QThread::msleep(40);
            const QPoint to = from + by * step / 10;
            xdotool({QStringLiteral("mousemove"), QString::number(to.x()),
                     QString::number(to.y())});
            // A drag starts where the first move is seen.
            if (step == 1)
                QThread::msleep(400);
        }
        QThread::msleep(150);
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    }
};

// Dragged onto the right-hand monitor and the program started again with its sessions, which
// it reads after it has put the board back: the board comes back where the user left it.
TEST_F(TwoMonitorsOnX, ABoardDraggedOntoTheRightMonitorComesBackThere)
{
    ASSERT_TRUE(run(QStringLiteral("xrandr"), {QStringLiteral("--listmonitors")})
                    .contains(QStringLiteral("right 1024/271x768/203+1280+0")))
        << "the server has no second monitor";
    addSessions(3);
    const QSize grid(3 * 104 + 24 + 2 * 8, 102);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return board().size() == grid; }));
    QThread::msleep(500);
    const QPoint onTheRight(1500, 220);
    dragBoardBy(onTheRight - board().topLeft());
    ASSERT_TRUE(waitUntil([&] {
        return settings().value(QStringLiteral("windowTopLeft")).toArray() ==
               QJsonArray{onTheRight.x(), onTheRight.y()};
    })) << QJsonDocument(settings()).toJson().toStdString();
    ASSERT_EQ(board().topLeft(), onTheRight);

    test::stop(m_program);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return board().size() == grid; }));
    QThread::msleep(500);
    EXPECT_EQ(board().topLeft(), onTheRight)
        << "came back at " << board().x() << "," << board().y();
}

} // namespace
} // namespace purrlot
