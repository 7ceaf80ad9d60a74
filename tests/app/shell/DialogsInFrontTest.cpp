#include "app/shell/DialogsInFront.h"

#include "support/Wait.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(DialogsInFront, TheMoveThatBringsAFrameInsideTheWorkArea)
{
    struct Case {
        const char* what;
        QRect frame;
        QPoint by;
    };
    const QRect area(0, 24, 1280, 776); // below a top panel
    const Case cases[] = {
        {"inside already", {100, 100, 500, 400}, {0, 0}},
        {"grown past the bottom: up", {300, 236, 520, 660}, {0, -96}},
        {"past the right: left", {1000, 100, 500, 300}, {-220, 0}},
        {"above the top: down", {100, 0, 500, 300}, {0, 24}},
        {"taller than the area: its top at the area's", {100, 300, 500, 900}, {0, -276}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DialogsInFront::insideMove(c.frame, area), c.by) << c.what;
}

// A window of ours that opens or grows past the bottom of the screen moves up; the board and
// frameless panels are left where they are.
TEST(DialogsInFront, OurWindowsStayInsideTheScreenAsTheyOpenAndGrow)
{
    QWidget board(nullptr, Qt::Window | Qt::FramelessWindowHint);
    DialogsInFront filter(board);
    qApp->installEventFilter(&filter);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();

    QWidget settings(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    settings.setGeometry(area.x() + 50, area.bottom() - 100, 300, 200);
    settings.show();
    EXPECT_TRUE(
        test::pumpUntil([&] { return settings.frameGeometry().bottom() <= area.bottom(); }, 2000))
        << settings.frameGeometry().y();

    settings.resize(300, area.height() - 20);
    EXPECT_TRUE(
        test::pumpUntil([&] { return settings.frameGeometry().bottom() <= area.bottom(); }, 2000))
        << settings.frameGeometry().y();
    EXPECT_GE(settings.frameGeometry().top(), area.top());

    // One that may be smaller (the report) is made to fit a small screen, not pushed past it.
    QWidget report(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    report.setMinimumSize(300, 200);
    report.resize(300, area.height() + 100);
    report.show();
    EXPECT_TRUE(test::pumpUntil(
        [&] {
            return area.contains(report.frameGeometry()) && report.height() >= 200;
        },
        2000))
        << report.frameGeometry().y() << " " << report.frameGeometry().height();

    QWidget panel(nullptr, Qt::Window | Qt::FramelessWindowHint);
    panel.setGeometry(area.x() + 50, area.bottom() - 100, 300, 200);
    panel.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel.y(), area.bottom() - 100) << "a frameless panel keeps its own place";
    qApp->removeEventFilter(&filter);
}

} // namespace
} // namespace purrlot
