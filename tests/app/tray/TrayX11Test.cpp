#include "support/TempHome.h"
#include "support/XDesktop.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include "support/XPing.h"

// The program on the test's X server with openbox and trayer as the desktop's tray, read
// back with xwininfo and xdotool.
namespace purrlot {
namespace {

using test::run;
using test::stop;
using test::trayIconWindow;
using test::waitUntil;

// Whether a window of ours sits inside trayer's panel: an embedded tray icon.
bool iconInTray()
{
    return !trayIconWindow().isEmpty();
}

class TrayOnX : public test::OpenboxSuite {
protected:
    void startTrayer() { ASSERT_TRUE(test::startTrayer(m_trayer)) << "trayer did not come up"; }

    void TearDown() override
    {
        stop(m_program);
        stop(m_trayer);
    }

    void start(const char* presence)
    {
        const QString settings = m_home.paths().settingsFile();
        m_home.write(
            settings.mid(m_home.path().size() + 1),
            QJsonDocument(QJsonObject{{QStringLiteral("presence"), QString::fromUtf8(presence)}})
                .toJson());
        m_program.setProcessEnvironment(test::programEnvironment(m_home));
        m_program.start(QStringLiteral(PURRLOT_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
    }

    static bool boardShown() { return !test::boardWindow().isEmpty(); }

    // Waits until the program has handled what was sent to it so far, asked through its board
    // or, without one, its tray icon.
    static void caughtUp()
    {
        QString window = test::boardWindow();
        if (window.isEmpty())
            window = trayIconWindow();
        // (xdotool names windows in decimal, xwininfo in hexadecimal.)
        EXPECT_TRUE(test::programCaughtUp(window.toULong(nullptr, 0)))
            << "the program does not answer";
    }

    // Each key is handled before the next one comes, as with a hand.
    static void keys(const QStringList& names)
    {
        for (const QString& name : names) {
            run(QStringLiteral("xdotool"), {QStringLiteral("key"), name});
            caughtUp();
        }
    }

    // The menu of the program's window `window` at `x`, `y` in it, once it shows.
    static void rightClick(const QString& window, int x, int y)
    {
        run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"),
                                        window, QString::number(x), QString::number(y)});
        run(QStringLiteral("xdotool"), {QStringLiteral("click"), QStringLiteral("3")});
        caughtUp();
    }

    test::TempHome m_home;
    QProcess m_trayer;
    QProcess m_program;
};

TEST_F(TrayOnX, MenuBarPresenceEmbedsTheIconAndMapsNoBoard)
{
    startTrayer();
    start("menuBar");
    EXPECT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    EXPECT_FALSE(boardShown());
}

TEST_F(TrayOnX, WindowPresenceShowsNoTrayIcon)
{
    startTrayer();
    start("window");
    EXPECT_TRUE(waitUntil(boardShown)) << "no board window";
    caughtUp();
    EXPECT_FALSE(iconInTray());
}

// Hidden from the main menu (Ctrl+H minimises it), the board comes back from the tray's
// Show Board as a normal window again.
TEST_F(TrayOnX, ShowBoardBringsBackAMinimisedBoard)
{
    startTrayer();
    start("both");
    QString board;
    ASSERT_TRUE(waitUntil([&board] {
        board = run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Purrlot$")})
                    .section(u'\n', 0, 0);
        return !board.isEmpty();
    })) << "no board window";
    ASSERT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    auto iconic = [&board] {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), board, QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("Iconic"));
    };
    caughtUp();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), board});
    caughtUp();
    keys({QStringLiteral("ctrl+h")});
    ASSERT_TRUE(waitUntil(iconic)) << "the board stayed";

    // The tray's menu: the "No sessions" row, then Show Board.
    rightClick(trayIconWindow(), 4, 4);
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !iconic() && boardShown(); })) << "the board stayed down";
}

// Tray only hides the board; back to the board and the tray, it floats again, above other
// windows and on every desktop, whether the setting came from the page or the file.
TEST_F(TrayOnX, TheBoardShownAgainKeepsAboveAndEveryDesktop)
{
    startTrayer();
    start("both");
    ASSERT_TRUE(waitUntil(boardShown)) << "no board window";
    ASSERT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    auto property = [](const char* name) {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), test::boardWindow(), QLatin1String(name)});
    };
    auto floats = [&] {
        return property("_NET_WM_STATE").contains(QStringLiteral("_NET_WM_STATE_ABOVE")) &&
               property("_NET_WM_DESKTOP").endsWith(QStringLiteral("= 4294967295"));
    };
    ASSERT_TRUE(waitUntil(floats)) << property("_NET_WM_STATE").toStdString();
    const QString settings = m_home.paths().settingsFile().mid(m_home.path().size() + 1);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        m_home.write(settings, QJsonDocument(QJsonObject{{QStringLiteral("presence"),
                                                          QStringLiteral("menuBar")}})
                                   .toJson());
        ASSERT_TRUE(waitUntil([] { return !boardShown(); })) << "the board stayed";
        m_home.write(settings, QJsonDocument(QJsonObject{{QStringLiteral("presence"),
                                                          QStringLiteral("both")}})
                                   .toJson());
        ASSERT_TRUE(waitUntil(boardShown)) << "the board did not come back";
        EXPECT_TRUE(waitUntil(floats)) << property("_NET_WM_STATE").toStdString() << " "
                                       << property("_NET_WM_DESKTOP").toStdString();
    }
}

// The tray's Find Session opens the search panel on the pointer's screen (the tray's), centred
// with its top a fifth of the way down, and with the keyboard.
TEST_F(TrayOnX, FindSessionOpensTheSearchPanelWithTheKeyboard)
{
    startTrayer();
    start("menuBar");
    ASSERT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    caughtUp();
    rightClick(trayIconWindow(), 4, 4);
    // The "No sessions" row, Show Board, then Find Session.
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")});
    QString panel;
    ASSERT_TRUE(waitUntil([&panel] {
        panel = run(QStringLiteral("xdotool"),
                    {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                     QStringLiteral("--name"), QStringLiteral("^Find Session$")})
                    .section(u'\n', 0, 0);
        return !panel.isEmpty();
    })) << "no search panel";
    const QStringList screen =
        run(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")}).split(u' ');
    ASSERT_EQ(screen.size(), 2);
    const int width = screen[0].toInt();
    const int height = screen[1].toInt();
    const QString geometry = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                             QStringLiteral("--shell"), panel});
    EXPECT_TRUE(geometry.contains(QStringLiteral("X=%1\n").arg(width / 2 - 320)))
        << geometry.toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("Y=%1\n").arg(qRound(height * 0.2))))
        << geometry.toStdString();
    EXPECT_TRUE(geometry.contains(QStringLiteral("WIDTH=640\nHEIGHT=470")))
        << geometry.toStdString();
    EXPECT_TRUE(waitUntil([&panel] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) == panel;
    }));
}

// Without a tray the program would be unreachable: after a few tries the board shows.
TEST_F(TrayOnX, NoTrayShowsTheBoardInTrayOnlyPresence)
{
    start("menuBar");
    QThread::msleep(1000);
    EXPECT_FALSE(boardShown());
    EXPECT_TRUE(waitUntil(boardShown, 60000)) << "no board window";
}

// The tray going away later would leave a tray-only program without a window: the board
// shows, and hides again once a tray is back.
TEST_F(TrayOnX, TrayOnlyFollowsTheTrayHostAsItGoesAndComes)
{
    startTrayer();
    start("menuBar");
    ASSERT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    caughtUp();
    EXPECT_FALSE(boardShown());
    stop(m_trayer);
    EXPECT_TRUE(waitUntil(boardShown, 60000)) << "no board after the tray went";
    startTrayer();
    EXPECT_TRUE(waitUntil([] { return !boardShown(); })) << "the board stayed";
    EXPECT_TRUE(waitUntil(iconInTray)) << "no icon in the tray that came back";
}

// Where a window stands in the window manager's stacking order, bottom first; -1 when absent.
qsizetype stackedAt(const QString& window)
{
    return run(QStringLiteral("xprop"),
               {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")})
        .indexOf(QStringLiteral("0x%1").arg(window.toULongLong(), 0, 16));
}

// Settings open while "Show Purrlot in" goes to the tray only and back: the board comes back
// above other programs, and Settings comes back above the board, also once it is activated.
TEST_F(TrayOnX, SettingsStaysAboveTheBoardAfterTrayOnlyAndBack)
{
    startTrayer();
    start("both");
    QString board;
    ASSERT_TRUE(waitUntil([&] { return !(board = test::boardWindow()).isEmpty(); }));
    ASSERT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    caughtUp();
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), board});
    caughtUp();
    keys({QStringLiteral("ctrl+comma")});
    QString settings;
    ASSERT_TRUE(waitUntil([&] {
        return !(settings = run(QStringLiteral("xdotool"),
                                {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--name"), QStringLiteral("^General$")}))
                    .isEmpty();
    })) << "no Settings window";
    ASSERT_TRUE(waitUntil([&] { return stackedAt(settings) > stackedAt(board); }));

    const QString file = m_home.paths().settingsFile();
    auto present = [&](const char* presence) {
        QFile read(file);
        QJsonObject object;
        if (read.open(QIODevice::ReadOnly))
            object = QJsonDocument::fromJson(read.readAll()).object();
        object.insert(QStringLiteral("presence"), QString::fromUtf8(presence));
        m_home.write(file.mid(m_home.path().size() + 1), QJsonDocument(object).toJson());
    };
    present("menuBar");
    ASSERT_TRUE(waitUntil([] { return !boardShown(); })) << "the board stayed";
    caughtUp();
    present("both");
    ASSERT_TRUE(waitUntil([&] { return !(board = test::boardWindow()).isEmpty(); }))
        << "no board again";
    EXPECT_TRUE(waitUntil([&] { return stackedAt(settings) > stackedAt(board); }))
        << "the board covers Settings";
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), settings});
    caughtUp();
    EXPECT_GT(stackedAt(settings), stackedAt(board)) << "activated Settings stays under the board";
}

// Settings and the report belong to the board, and the window manager offers them a minimise
// button that would take the board down with them: minimised, the dialog is put away and the
// board stays, and the dialog's own item shows it again. After Hide Purrlot the tray's
// Settings… brings Settings back into view.
TEST_F(TrayOnX, AMinimisedDialogLeavesTheBoardAndComesBackFromItsItem)
{
    startTrayer();
    start("both");
    QString board;
    ASSERT_TRUE(waitUntil([&] { return !(board = test::boardWindow()).isEmpty(); }));
    ASSERT_TRUE(waitUntil(iconInTray)) << "no icon in the tray";
    auto iconic = [](const QString& window) {
        return run(QStringLiteral("xprop"), {QStringLiteral("-id"), window,
                                             QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("Iconic"));
    };
    auto find = [](const char* title) {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^%1$").arg(QLatin1String(title))})
            .section(u'\n', 0, 0);
    };
    auto active = [] { return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}); };
    caughtUp();

    struct Case {
        const char* title;
        bool fromMenu; // the board's menu, else the keys on the board
        QStringList keys;
    };
    const Case cases[] = {
        {"General", false, {QStringLiteral("ctrl+comma")}},
        // Help is the last of the board menu's main menus, Diagnostic Report its first item.
        {"Diagnostic Report", true,
         {QStringLiteral("Up"), QStringLiteral("Right"), QStringLiteral("Return")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        auto open = [&] {
            run(QStringLiteral("xdotool"),
                {QStringLiteral("windowactivate"), QStringLiteral("--sync"), board});
            caughtUp();
            if (c.fromMenu)
                rightClick(board, 4, 40);
            keys(c.keys);
        };
        open();
        QString dialog;
        ASSERT_TRUE(waitUntil([&] { return !(dialog = find(c.title)).isEmpty() && active() == dialog; }))
            << "no window";
        run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), dialog});
        EXPECT_TRUE(waitUntil([&] { return find(c.title).isEmpty(); })) << "the dialog stayed";
        EXPECT_TRUE(waitUntil([&] { return !iconic(board) && !test::boardWindow().isEmpty(); }))
            << "the board went down with the dialog";
        open();
        EXPECT_TRUE(waitUntil([&] { return !(dialog = find(c.title)).isEmpty() && active() == dialog; }))
            << "its item did not show it again";
        EXPECT_FALSE(iconic(dialog));
        keys({QStringLiteral("Escape")});
        ASSERT_TRUE(waitUntil([&] { return find(c.title).isEmpty(); })) << "still open";
    }

    // Settings open, then Hide Purrlot (Ctrl+H): every window of the program goes down.
    run(QStringLiteral("xdotool"),
        {QStringLiteral("windowactivate"), QStringLiteral("--sync"), board});
    caughtUp();
    keys({QStringLiteral("ctrl+comma")});
    QString settings;
    ASSERT_TRUE(waitUntil([&] { return !(settings = find("General")).isEmpty() && active() == settings; }));
    keys({QStringLiteral("ctrl+h")});
    ASSERT_TRUE(waitUntil([&] { return iconic(settings) && iconic(board); }))
        << "Hide Purrlot left a window up";
    // The tray's menu: the "No sessions" row, Show Board, Find Session…, Settings….
    rightClick(trayIconWindow(), 4, 4);
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return !iconic(settings) && !find("General").isEmpty(); }))
        << "Settings stayed down";
    EXPECT_TRUE(waitUntil([&] { return active() == settings; })) << "Settings has not the keyboard";
}

} // namespace
} // namespace purrlot
