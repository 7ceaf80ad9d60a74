#include "support/ProgramOnX.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

// Where the board stands on a laptop's screen and what a click leaves behind, as a user meets it.
namespace purrlot {
namespace {

using test::run;
using test::waitUntil;
using test::xdotool;

// Where a window stands in the window manager's stacking order, bottom first; -1 when absent.
qsizetype stackedAt(const QString& window)
{
    const QString stacking =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    return stacking.indexOf(QStringLiteral("0x%1").arg(window.toULongLong(), 0, 16));
}

// Where a window itself stands on the screen, by xwininfo: xdotool counts a title bar twice.
QRect clientGeometry(const QString& window)
{
    const QString text = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), window});
    auto value = [&text](const char* key) {
        const QRegularExpression line(QStringLiteral("%1:\\s*(-?\\d+)").arg(QLatin1String(key)));
        return line.match(text).captured(1).toInt();
    };
    return QRect(value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"),
                 value("Height"));
}

QString wmState(const QString& window)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-id"), window, QStringLiteral("_NET_WM_STATE")});
}

class BoardPlacementOnX : public test::ProgramOnX {
protected:
    // A terminal the user types in, titled `title`, whose shell runs `first` and then keeps
    // what is typed in typed.txt; its window, or empty when none came up.
    QString startTypingTerminal(const QString& title, const QString& first = {})
    {
        m_typed = m_home.path() + QStringLiteral("/typed.txt");
        auto* terminal = new QProcess;
        m_others.push_back(terminal);
        terminal->start(QStringLiteral("xterm"),
                        {QStringLiteral("-title"), title, QStringLiteral("-e"),
                         QStringLiteral("sh"), QStringLiteral("-c"),
                         first + QStringLiteral("cat > '%1'").arg(m_typed)});
        QString window;
        waitUntil([&] { return !(window = test::windowNamed(title)).isEmpty(); });
        return window;
    }

    // Types `word` and Return: whether they reached the typing terminal.
    bool typedReaches(const QString& word) const
    {
        xdotool({QStringLiteral("type"), word});
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
        return waitUntil([&] {
            QFile file(m_typed);
            return file.open(QIODevice::ReadOnly) &&
                   file.readAll().contains((word + u'\n').toUtf8());
        });
    }

    // After `after`, `window` has the keyboard again and what is typed reaches it.
    void expectKeyboardIn(const QString& window, const QString& after, const QString& word) const
    {
        EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == window; }, 3000))
            << "after " << after.toStdString() << " the keyboard is in "
            << test::activeWindow().toStdString();
        EXPECT_TRUE(typedReaches(word)) << "after " << after.toStdString();
    }

    // The pointer comes to `at`, rests there and clicks `button`.
    static void clickAt(QPoint at, const char* button)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
        QThread::msleep(300);
        xdotool({QStringLiteral("click"), QLatin1String(button)});
    }

    static void keys(const QStringList& names)
    {
        for (const QString& name : names) {
            xdotool({QStringLiteral("key"), name});
            QThread::msleep(120);
        }
    }

    // Settings, opened by its keys on the board once the program is up: its window, or empty
    // when none came.
    QString openSettings()
    {
        QThread::msleep(500);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        QThread::msleep(150);
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+comma")});
        QString window;
        waitUntil(
            [&] { return !(window = test::windowNamed(QStringLiteral("General"))).isEmpty(); });
        return window;
    }

    static void pointerToTheCorner()
    {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("1270"), QStringLiteral("790")});
        QThread::msleep(200);
    }

    void expectInsideTheScreen(const char* when) const
    {
        const QRect shown = board();
        EXPECT_TRUE(screen.contains(shown))
            << when << ": the board stands at " << shown.x() << "," << shown.y() << " "
            << shown.width() << "x" << shown.height();
    }

    QString m_typed; // what reached the typing terminal
};

// The board is centred while it is still empty; the first read then grows it by seven rows.
TEST_F(BoardPlacementOnX, StaysInsideTheScreenAfterTheFirstReadAndEachSizeStep)
{
    struct Case {
        const char* name;
        double scale;
        QSize grid; // 39 tiles in 5 columns
    };
    const Case cases[] = {
        {"default size", 1.0, {576, 704}},
        {"largest size", 2.2, {1200, 1453}},
    };
    addSessions(39);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings({{QStringLiteral("scale"), c.scale}});
        startProgram();
        const QSize shown = c.grid.boundedTo(screen.size());
        ASSERT_TRUE(waitUntil([&] { return board().size() == shown; }))
            << board().width() << "x" << board().height();
        QThread::msleep(300);
        expectInsideTheScreen("after the first read");

        // A size step grows it again.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+equal")});
        EXPECT_TRUE(waitUntil([&] { return board().size() != shown || c.scale > 2; }));
        QThread::msleep(300);
        expectInsideTheScreen("after Bigger Tiles");
        test::stop(m_program);
    }
}

// A window manager's resize (a user's Alt+drag, a script) is taken back to the grid.
TEST_F(BoardPlacementOnX, AResizeByTheWindowManagerGoesBackToTheGrid)
{
    addSessions(3);
    startProgram();
    const QSize grid(3 * 104 + 24 + 2 * 8, 102);
    ASSERT_TRUE(waitUntil([&] { return board().size() == grid; }));
    xdotool({QStringLiteral("windowsize"), m_window, QStringLiteral("700"), QStringLiteral("400")});
    EXPECT_TRUE(waitUntil([&] { return board().size() == grid; }, 3000))
        << board().width() << "x" << board().height();
}

// Clicks whose press and release arrive together (a touchpad tap; one that slid a little
// between them), then a right-click: the board does not follow the pointer afterwards, and the
// main menu's keys still reach it.
TEST_F(BoardPlacementOnX, InstantClicksAndARightClickLeaveTheBoardStillAndAnsweringKeys)
{
    addSessions(3);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return board().width() == 3 * 104 + 24 + 2 * 8; }));
    QThread::msleep(300);
    const QRect before = board();
    const QPoint background = before.topLeft() + QPoint(5, 50);
    auto at = [](const QPoint& point) {
        return QStringList{QStringLiteral("mousemove"), QString::number(point.x()),
                           QString::number(point.y())};
    };
    // The pointer wanders off, no button held.
    auto wander = [&](const QPoint& from) {
        for (int step = 1; step <= 5; ++step) {
            xdotool(at(from + QPoint(step * 40, step * 30)));
            QThread::msleep(60);
        }
        QThread::msleep(300);
    };
    // One batch: press, a slide of (30, 20) and release.
    xdotool(at(background) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1")} +
            at(background + QPoint(30, 20)) +
            QStringList{QStringLiteral("mouseup"), QStringLiteral("1")});
    const QPoint dropped = before.topLeft() + QPoint(30, 20);
    EXPECT_TRUE(waitUntil([&] { return board().topLeft() == dropped; }, 3000));
    wander(background + QPoint(30, 20));
    EXPECT_EQ(board().topLeft(), dropped) << "the board followed the pointer after a slide";

    // One batch: press and release where the board was left; then a right-click there.
    const QPoint there = background + QPoint(30, 20);
    xdotool(at(there) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1"),
                                    QStringLiteral("mouseup"), QStringLiteral("1")});
    QThread::msleep(200);
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    QThread::msleep(500);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QThread::msleep(200);
    wander(there);
    EXPECT_EQ(board().topLeft(), dropped) << "the board followed the pointer after a tap";

    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+equal")});
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::abs(settings().value(QStringLiteral("scale")).toDouble() - 1.15) < 1e-9;
        },
        5000))
        << "Bigger Tiles did not reach the board";
    // A drag still moves it, and ends where it was dropped.
    const QRect now = board();
    const QPoint from = now.topLeft() + QPoint(5, 50);
    xdotool({QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y())});
    xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
    for (int step = 1; step <= 6; ++step) {
        QThread::msleep(40);
        xdotool({QStringLiteral("mousemove"), QString::number(from.x() + step * 10),
                 QString::number(from.y() + step * 5)});
    }
    QThread::msleep(150);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    EXPECT_TRUE(
        waitUntil([&] { return board().topLeft() == now.topLeft() + QPoint(60, 30); }, 3000));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("1000"), QStringLiteral("700")});
    QThread::msleep(300);
    EXPECT_EQ(board().topLeft(), now.topLeft() + QPoint(60, 30));
}

// Our windows come up over the always-on-top board and have the keyboard: Escape closes them.
// Each is reached by keys through the main menus at the end of the board's menu.
TEST_F(BoardPlacementOnX, WindowsComeUpAboveTheBoardWithTheKeyboard)
{
    struct Case {
        const char* title;
        std::vector<const char*> keys;
    };
    const std::vector<Case> cases = {
        // The application menu is the first of the main menus, About its first item.
        {"About Purrlot", {"Up", "Up", "Up", "Up", "Up", "Right", "Return"}},
        // Help is the last, Diagnostic Report its first item.
        {"Diagnostic Report", {"Up", "Right", "Return"}},
    };
    startProgram();
    QThread::msleep(500);
    const QRect shown = board();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const QString title = QString::fromUtf8(c.title);
        xdotool({QStringLiteral("mousemove"), QString::number(shown.x() + 4),
                 QString::number(shown.y() + 40)});
        QThread::msleep(150);
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QThread::msleep(400);
        for (const char* key : c.keys) {
            xdotool({QStringLiteral("key"), QLatin1String(key)});
            QThread::msleep(120);
        }
        QString window;
        ASSERT_TRUE(waitUntil([&] { return !(window = test::windowNamed(title)).isEmpty(); }))
            << "no window";
        EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == window; }, 3000))
            << "the keyboard is in " << test::activeWindow().toStdString();
        // Stacked above the board: later in the stacking list, bottom first.
        const QString stacking =
            run(QStringLiteral("xprop"),
                {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        auto at = [&stacking](const QString& id) {
            return stacking.indexOf(QStringLiteral("0x%1").arg(id.toULongLong(), 0, 16));
        };
        EXPECT_GT(at(window), at(m_window)) << stacking.toStdString();
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        EXPECT_TRUE(waitUntil([&] { return test::windowNamed(title).isEmpty(); }, 3000))
            << "Escape did not close it";
    }
}

// Settings stands above the board because it is the board's, not above every program: with
// keep-above off another program comes over it, and keep-above ticked back on takes it along
// above the board.
TEST_F(BoardPlacementOnX, SettingsStandsAboveTheBoardAndOnlyAsHighAsTheBoard)
{
    const QString other = startOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    writeSettings({{QStringLiteral("alwaysOnTop"), true}});
    startProgram();
    const QString window = openSettings();
    ASSERT_FALSE(window.isEmpty()) << "no Settings window";
    EXPECT_TRUE(waitUntil([&] { return stackedAt(window) > stackedAt(m_window); }, 3000));
    EXPECT_FALSE(wmState(window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")))
        << "Settings floats above every program";

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        QJsonObject changed = settings();
        changed.insert(QStringLiteral("alwaysOnTop"), false);
        writeSettings(changed);
        ASSERT_TRUE(waitUntil([&] {
            return !wmState(m_window).contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
        })) << wmState(m_window).toStdString();
        // Another program the user turns to comes over Settings.
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
        EXPECT_TRUE(waitUntil([&] { return stackedAt(other) > stackedAt(window); }, 3000))
            << "Settings stayed above the other program";
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
        QThread::msleep(200);

        changed.insert(QStringLiteral("alwaysOnTop"), true);
        writeSettings(changed);
        ASSERT_TRUE(waitUntil(
            [&] { return wmState(m_window).contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
        QThread::msleep(300);
        EXPECT_GT(stackedAt(window), stackedAt(m_window)) << "the board covers Settings";
        EXPECT_EQ(test::activeWindow(), window) << "Settings lost the keyboard";
    }
}

// A right-click opens the board's menu without taking the keyboard for good: after Escape the
// user's typing reaches the terminal that had the keyboard, not the board.
TEST_F(BoardPlacementOnX, ARightClickAndEscapeLeaveTheKeyboardWithTheTerminal)
{
    const QString other = startTypingTerminal(QStringLiteral("typing-here"));
    ASSERT_FALSE(other.isEmpty()) << "no terminal";
    startProgram();
    QThread::msleep(500);
    const QRect shown = board();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
        ASSERT_TRUE(waitUntil([&] { return test::activeWindow() == other; }, 3000));
        clickAt(shown.topLeft() + QPoint(4, 40), "3");
        QThread::msleep(500);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        expectKeyboardIn(other, QStringLiteral("the menu"), QStringLiteral("kitten%1").arg(round));
        pointerToTheCorner();
    }
}

// A left click on a tile hands the keyboard to the session's terminal. Then neither a
// right-click on the tile closed with Escape nor a middle click on the board takes it away:
// what the user types next still reaches the terminal.
TEST_F(BoardPlacementOnX, ClicksThatOnlyOpenAMenuOrDoNothingLeaveTheKeyboardWithTheTerminal)
{
    const QString pidFile = m_home.path() + QStringLiteral("/shell.pid");
    const QString other = startTypingTerminal(QStringLiteral("kitten-proj - sh"),
                                              QStringLiteral("echo $$ > '%1'; ").arg(pidFile));
    ASSERT_FALSE(other.isEmpty()) << "no terminal";
    ASSERT_TRUE(waitUntil([&] { return !m_home.read(pidFile).trimmed().isEmpty(); })) << "no shell";
    // The session runs in the terminal's shell.
    const int shell = m_home.read(pidFile).trimmed().toInt();
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    m_home.write(QStringLiteral(".claude/sessions/%1.json").arg(shell),
                 QJsonDocument(QJsonObject{
                                   {QStringLiteral("pid"), shell},
                                   {QStringLiteral("sessionId"),
                                    QStringLiteral("00000000-0000-4000-8000-000000000001")},
                                   {QStringLiteral("cwd"),
                                    m_home.path() + QStringLiteral("/src/kitten-proj")},
                                   {QStringLiteral("name"), QStringLiteral("kitten")},
                                   {QStringLiteral("entrypoint"), QStringLiteral("cli")},
                                   {QStringLiteral("kind"), QStringLiteral("interactive")},
                                   {QStringLiteral("status"), QStringLiteral("idle")},
                                   {QStringLiteral("startedAt"), now},
                                   {QStringLiteral("statusUpdatedAt"), now},
                               })
                     .toJson(QJsonDocument::Compact));
    startProgram();
    // One tile, 104 by 78, inside the board's 12 on each side.
    ASSERT_TRUE(waitUntil([&] { return board().size() == QSize(128, 102); }, 5000))
        << board().width() << "x" << board().height();
    QThread::msleep(800);
    const QRect shown = board();
    const QPoint tile = shown.topLeft() + QPoint(12 + 52, 12 + 39);

    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
    ASSERT_TRUE(waitUntil([&] { return test::activeWindow() == m_window; }, 3000));
    clickAt(tile, "1");
    ASSERT_TRUE(waitUntil([&] { return test::activeWindow() == other; }, 5000))
        << "the tile did not bring its terminal forward";
    QThread::msleep(500);

    clickAt(tile, "3");
    QThread::msleep(500);
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    expectKeyboardIn(other, QStringLiteral("the menu"), QStringLiteral("kitten1"));

    clickAt(shown.topLeft() + QPoint(4, 40), "2");
    QThread::msleep(500);
    expectKeyboardIn(other, QStringLiteral("a middle click"), QStringLiteral("kitten2"));
}

// The keyboard goes back to the window the user was typing in after each window and notice
// of ours: the board's menu opened as the pointer arrives, the report, and the notice that a
// session's window cannot be found.
TEST_F(BoardPlacementOnX, TheKeyboardGoesBackAfterOurDialogsAndNotices)
{
    // A tray, for the session's row there and its Rename….
    auto* trayer = new QProcess;
    m_others.push_back(trayer);
    ASSERT_TRUE(test::startTrayer(*trayer)) << "no tray";
    const QString other = startTypingTerminal(QStringLiteral("typing-here"));
    ASSERT_FALSE(other.isEmpty()) << "no terminal";
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
    // One session, whose process has no window anywhere.
    addSessions(1);
    startProgram();
    ASSERT_TRUE(waitUntil([&] { return board().size() == QSize(128, 102); }, 5000));
    QString iconWindow;
    ASSERT_TRUE(waitUntil([&] { return !(iconWindow = test::trayIconWindow()).isEmpty(); }))
        << "no icon in the tray";
    const QPoint icon = test::windowGeometry(iconWindow).center();
    QThread::msleep(500);
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
    ASSERT_TRUE(waitUntil([&] { return test::activeWindow() == other; }, 3000));
    const QRect shown = board();
    const QPoint tile = shown.topLeft() + QPoint(12 + 52, 12 + 39);
    const QPoint background = shown.topLeft() + QPoint(4, 40);
    int round = 0;
    auto backInTheTerminal = [&](const QString& after) {
        expectKeyboardIn(other, after, QStringLiteral("kitten%1").arg(++round));
        pointerToTheCorner();
    };

    // The first menu: the pointer arrives and clicks at once.
    xdotool({QStringLiteral("mousemove"), QString::number(background.x()),
             QString::number(background.y()), QStringLiteral("click"), QStringLiteral("3")});
    QThread::msleep(500);
    keys({QStringLiteral("Escape")});
    backInTheTerminal(QStringLiteral("the first menu"));

    // The session's row leads the tray's menu; its actions are Open, Doz Ava, then Rename….
    const QStringList renameFromTheTray{QStringLiteral("Down"), QStringLiteral("Right"),
                                        QStringLiteral("Down"), QStringLiteral("Down"),
                                        QStringLiteral("Return")};
    struct Case {
        const char* name;
        const char* title;
        QPoint at;
        QStringList keys;
        const char* close;
    };
    const Case cases[] = {
        // Help is the last of the main menus at the end of the board's menu.
        {"the report",
         "Diagnostic Report",
         background,
         {QStringLiteral("Up"), QStringLiteral("Right"), QStringLiteral("Return")},
         "Escape"},
        {"the rename prompt cancelled", "Rename Session", icon, renameFromTheTray, "Escape"},
        {"the rename prompt confirmed", "Rename Session", icon, renameFromTheTray, "Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickAt(c.at, "3");
        QThread::msleep(500);
        keys(c.keys);
        QString window;
        ASSERT_TRUE(waitUntil([&] {
            return !(window = test::windowNamed(QString::fromUtf8(c.title))).isEmpty() &&
                   test::activeWindow() == window;
        })) << "no window with the keyboard";
        keys({QLatin1String(c.close)});
        ASSERT_TRUE(
            waitUntil([&] { return test::windowNamed(QString::fromUtf8(c.title)).isEmpty(); }));
        backInTheTerminal(QString::fromUtf8(c.name));
    }

    // A click on the tile: its session's window is nowhere, and the user is told so.
    clickAt(tile, "1");
    backInTheTerminal(QStringLiteral("the notice"));
}

// Escape closes Settings, as it closes the other dialogs of the desktop.
TEST_F(BoardPlacementOnX, EscapeClosesSettings)
{
    startProgram();
    const QString window = openSettings();
    ASSERT_FALSE(window.isEmpty()) << "no Settings window";
    ASSERT_TRUE(waitUntil([&] { return test::activeWindow() == window; }, 3000));
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return test::windowNamed(QStringLiteral("General")).isEmpty(); },
                          3000))
        << "Escape did not close Settings";
}

// The Alerts page is the tallest: on a laptop's screen the settings window that grows to show
// it moves up to stay inside the screen, its title bar too.
TEST_F(BoardPlacementOnX, TheAlertsPageStaysInsideTheScreen)
{
    startProgram();
    const QString window = openSettings();
    ASSERT_FALSE(window.isEmpty()) << "no Settings window";
    QThread::msleep(300);
    // The tabs sit centred in a row at the top: Alerts, the third of five, in the middle.
    const QRect general = clientGeometry(window);
    xdotool({QStringLiteral("mousemove"), QString::number(general.center().x()),
             QString::number(general.y() + 24)});
    QThread::msleep(150);
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([&] { return !test::windowNamed(QStringLiteral("Alerts")).isEmpty(); }))
        << "the Alerts tab was not chosen";
    QRect alerts;
    EXPECT_TRUE(waitUntil(
        [&] {
            alerts = clientGeometry(window);
            return alerts.height() > general.height() && screen.contains(alerts) &&
                   alerts.top() >= 16; // room for the title bar above the page
        },
        3000))
        << "the Alerts page stands at " << alerts.x() << "," << alerts.y() << " " << alerts.width()
        << "x" << alerts.height();
}

} // namespace
} // namespace purrlot
