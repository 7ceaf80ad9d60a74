#include "core/board/StatePalette.h"
#include "core/model/DemoSessions.h"
#include "core/shell/MainMenuLayout.h"
#include "platform/xdg/XdgLoginItem.h"
#include "support/TempHome.h"
#include "support/XDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QThread>
#include <cmath>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include "support/XPing.h"

// The program itself on the test's X server, with openbox as its window manager, driven and
// read back with xdotool and xprop as a user's desktop would.
namespace purrlot {
namespace {

using test::run;
using test::runToEnd;
using test::waitUntil;

// The pointer and the keyboard, as a user's.
void xdotool(const QStringList& arguments)
{
    run(QStringLiteral("xdotool"), arguments);
}

void pointerTo(const QPoint& at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
}

QJsonObject storeFile(const test::TempHome& home, const char* name)
{
    QFile file(home.paths().storeFile(QLatin1String(name)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

class BoardOnX : public test::OpenboxSuite {
protected:
    void SetUp() override
    {
        test::OpenboxSuite::SetUp();
        if (HasFatalFailure())
            return;
        m_settingsFile = m_home.paths().settingsFile();
        writeSettings({{QStringLiteral("demoBoard"), true}});
    }

    void TearDown() override { test::stop(m_board); }

    // Waits until the program has handled the pointer and the keys sent to it so far.
    void caughtUp() const
    {
        EXPECT_TRUE(test::programCaughtUp(m_window.toULong())) << "the program does not answer";
    }

    // Each key is handled before the next one comes: a key that opens a menu or a field has
    // it open, and what the pointer over a menu just shown does to it is done, as with a hand.
    void keys(const QStringList& names) const
    {
        for (const QString& name : names) {
            xdotool({QStringLiteral("key"), name});
            caughtUp();
        }
    }

    // The program's windows on screen other than the board: its menus, while they show.
    int menusShown() const
    {
        QStringList shown =
            test::visibleWindows({QStringLiteral("--pid"), QString::number(m_board.processId())});
        shown.removeAll(m_window);
        return int(shown.size());
    }

    // The menu at `at`, once it shows and has the keyboard. A menu that a choice closed is
    // gone from the screen first: a press while it still shows would be a press outside it.
    // Two presses at one spot within the double-click time are a double click, which opens
    // no menu: keys go faster than a hand, so the second waits that time out (Qt's 400 ms,
    // as no desktop settings say otherwise here).
    void rightClick(const QPoint& at) const
    {
        EXPECT_TRUE(waitUntil([this] { return menusShown() == 0; })) << "a menu stays shown";
        constexpr qint64 doubleClickTime = 400 + 100;
        if (m_lastRightClick.isValid() && m_lastRightClick.elapsed() < doubleClickTime)
            QThread::msleep(unsigned(doubleClickTime - m_lastRightClick.elapsed()));
        pointerTo(at);
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        m_lastRightClick.start();
        caughtUp();
        EXPECT_TRUE(waitUntil([this] { return menusShown() > 0; })) << "no menu at the click";
    }
    mutable QElapsedTimer m_lastRightClick;

    // Pressed at `from` and moved by `by` in steps, as a hand would.
    void drag(const QPoint& from, const QPoint& by) const
    {
        pointerTo(from);
        xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        for (int step = 1; step <= 8; ++step) {
            pointerTo(from + by * step / 8);
            // A drag starts where the first move is seen: a busy program would see the first
            // moves as one, further on, and the drag would come out short.
            if (step == 1)
                caughtUp();
        }
        // Released where the last move took it.
        caughtUp();
        xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
        caughtUp();
    }

    // The board has the keyboard, and the program knows.
    void focusBoard() const
    {
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window});
        caughtUp();
    }

    QJsonObject settings() const
    {
        QFile file(m_settingsFile);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    void writeSettings(const QJsonObject& object) const
    {
        m_home.write(m_settingsFile.mid(m_home.path().size() + 1), QJsonDocument(object).toJson());
    }

    void startBoard(const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        QProcessEnvironment environment = test::programEnvironment(m_home);
        if (adjust)
            adjust(environment);
        m_board.setProcessEnvironment(environment);
        m_board.start(QStringLiteral(PURRLOT_BINARY), {});
        ASSERT_TRUE(m_board.waitForStarted(5000));
        ASSERT_TRUE(waitUntil([this] { return !(m_window = test::boardWindow()).isEmpty(); }))
            << "no board window";
        // Settled where it was placed.
        caughtUp();
    }

    QString state() const
    {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_STATE")});
    }

    bool onEveryDesktop() const
    {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), m_window, QStringLiteral("_NET_WM_DESKTOP")})
            .endsWith(QStringLiteral("= 4294967295"));
    }

    // x, y, width, height of the board window.
    QRect geometry() const
    {
        const QString text = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"),
                                                             QStringLiteral("--shell"), m_window});
        auto value = [&text](const char* key) {
            const QRegularExpression line(QStringLiteral("^%1=(-?\\d+)$").arg(QLatin1String(key)),
                                          QRegularExpression::MultilineOption);
            return line.match(text).captured(1).toInt();
        };
        return QRect(value("X"), value("Y"), value("WIDTH"), value("HEIGHT"));
    }

    test::TempHome m_home;
    QString m_settingsFile;
    QProcess m_board;
    QString m_window;
};

TEST_F(BoardOnX, StaysOnTopUntilTheSettingTurnsItOff)
{
    startBoard();
    EXPECT_TRUE(state().contains(QStringLiteral("_NET_WM_STATE_ABOVE"))) << state().toStdString();
    QJsonObject changed = settings();
    changed.insert(QStringLiteral("alwaysOnTop"), false);
    writeSettings(changed);
    EXPECT_TRUE(waitUntil([this] {
        return !state().contains(QStringLiteral("_NET_WM_STATE_ABOVE"));
    })) << state().toStdString();
    changed.insert(QStringLiteral("alwaysOnTop"), true);
    writeSettings(changed);
    EXPECT_TRUE(
        waitUntil([this] { return state().contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
}

TEST_F(BoardOnX, ShowsTheTilesInTheirStatesColours)
{
    startBoard();
    const QRect board = geometry();
    // The screenshot stays beside the test for whoever wants to look at it.
    const QString shot = QDir::current().absoluteFilePath(QStringLiteral("board-on-x.png"));
    // The demo board in triage order, five to a row.
    std::vector<TriageState> states;
    for (TriageState state : {TriageState::blocked, TriageState::done, TriageState::working,
                              TriageState::recent, TriageState::stale})
        for (const DemoSessions::Sample& sample : DemoSessions::samples)
            if (sample.state == state)
                states.push_back(state);
    ASSERT_EQ(states.size(), 12u);
    const auto stripe = [&](std::size_t slot) {
        return board.topLeft() + QPoint(12 + int(slot % 5) * 112 + 52, 12 + int(slot / 5) * 86 + 1);
    };
    // A busy program (the sanitizers) may not have painted its first frame yet.
    QImage image;
    waitUntil([&] {
        runToEnd(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), shot});
        image = QImage(shot);
        return !image.isNull() && QColor(image.pixel(stripe(0))) != QColor(Qt::black);
    });
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    for (std::size_t slot = 0; slot < states.size(); ++slot) {
        if (states[slot] == TriageState::working)
            continue; // breathing
        const QColor shown(image.pixel(stripe(slot)));
        const Rgb expected = palette(states[slot]).stripe;
        EXPECT_NEAR(shown.redF(), expected.red, 0.01) << slot;
        EXPECT_NEAR(shown.greenF(), expected.green, 0.01) << slot;
        EXPECT_NEAR(shown.blueF(), expected.blue, 0.01) << slot;
    }
    // The backdrop in the margin is opaque black: there is no compositor here.
    EXPECT_EQ(QColor(image.pixel(board.topLeft() + QPoint(6, 60))), QColor(Qt::black));
}

TEST_F(BoardOnX, RefusesToClose)
{
    startBoard();
    for (const char* keys : {"alt+F4", "ctrl+w"}) {
        focusBoard();
        run(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
        // Alt+F4 is the window manager's: it asks the program to close.
        EXPECT_TRUE(test::windowManagerCaughtUp()) << "the window manager does not answer";
        caughtUp();
        EXPECT_EQ(m_board.state(), QProcess::Running) << keys;
        EXPECT_FALSE(test::boardWindow().isEmpty()) << keys;
    }
}

TEST_F(BoardOnX, DraggingTheCornerGripChangesTheScale)
{
    startBoard();
    const QRect before = geometry();
    ASSERT_EQ(before.size(), QSize(576, 274));
    const QPoint grip = before.bottomRight() - QPoint(5, 5);
    drag(grip, QPoint(120, 2));
    // 5 columns across 576 + 110 points: (686 − 24 − 32) / 520.
    EXPECT_TRUE(waitUntil([this] {
        return settings().value(QStringLiteral("scale")).toDouble() > 1.1;
    })) << QJsonDocument(settings()).toJson().toStdString();
    EXPECT_NEAR(settings().value(QStringLiteral("scale")).toDouble(), 630.0 / 520, 0.05);
    EXPECT_TRUE(waitUntil([this, before] { return geometry().width() > before.width() + 80; }));
    EXPECT_EQ(geometry().topLeft(), before.topLeft());
}

TEST_F(BoardOnX, ComesBackWhereTheUserLeftItAndOnScreen)
{
    startBoard();
    // Dragged by its background (the left margin) 100 to the right and 50 down.
    const QRect start = geometry();
    drag(start.topLeft() + QPoint(6, 40), QPoint(100, 50));
    const QPoint moved = start.topLeft() + QPoint(100, 50);
    ASSERT_TRUE(waitUntil([this, moved] {
        return settings().value(QStringLiteral("windowTopLeft")).toArray() ==
               QJsonArray{moved.x(), moved.y()};
    })) << QJsonDocument(settings()).toJson().toStdString();
    EXPECT_EQ(geometry().topLeft(), moved);
    test::stop(m_board);
    startBoard();
    EXPECT_EQ(geometry().topLeft(), moved);

    // A place on a screen that is gone: the board is brought back on screen.
    test::stop(m_board);
    QJsonObject gone = settings();
    gone.insert(QStringLiteral("windowTopLeft"), QJsonArray{5000, 4000});
    writeSettings(gone);
    startBoard();
    const QRect back = geometry();
    EXPECT_GE(back.left(), 0);
    EXPECT_LT(back.right(), 1920);
    EXPECT_GE(back.top(), 0);
    EXPECT_LT(back.bottom(), 1080);
}

TEST_F(BoardOnX, ATileDraggedAStepIsPinnedThereAShortDragPinsNothing)
{
    startBoard();
    const QPoint first = geometry().topLeft() + QPoint(12 + 52, 12 + 39);
    drag(first, QPoint(40, 0));
    EXPECT_FALSE(QFile::exists(m_home.paths().storeFile(QStringLiteral("pins.json"))));
    // One step of 112 and a pixel to the right: the second slot.
    drag(first, QPoint(113, 0));
    ASSERT_TRUE(waitUntil([this] { return !storeFile(m_home, "pins.json").isEmpty(); }));
    const QJsonObject pins = storeFile(m_home, "pins.json");
    ASSERT_EQ(pins.size(), 1);
    EXPECT_EQ(pins.begin().value().toInt(-1), 1);
}

TEST_F(BoardOnX, RenameStoresTheNameOnReturnAndNothingOnEscape)
{
    startBoard();
    const QPoint tile = geometry().topLeft() + QPoint(12 + 52, 12 + 39);
    rightClick(tile);
    keys({QStringLiteral("Down"), QStringLiteral("Return")}); // Rename…
    // The program takes the keyboard to type in.
    ASSERT_TRUE(waitUntil([this] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) == m_window;
    }));
    caughtUp();
    keys({QStringLiteral("ctrl+a")});
    xdotool({QStringLiteral("type"), QStringLiteral("R&D <b>x</b>")});
    keys({QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([this] { return !storeFile(m_home, "names.json").isEmpty(); }));
    const QJsonObject names = storeFile(m_home, "names.json");
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names.begin().value().toObject().value(QStringLiteral("title")).toString(),
              QStringLiteral("R&D <b>x</b>"));

    rightClick(tile);
    keys({QStringLiteral("Down"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([this] {
        return run(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")}) == m_window;
    }));
    caughtUp();
    xdotool({QStringLiteral("type"), QStringLiteral("zzz")});
    keys({QStringLiteral("Escape")});
    EXPECT_EQ(storeFile(m_home, "names.json"), names);
}

TEST_F(BoardOnX, TheBoardMenuSetsBounceAndTileSizeAndUnhidesAfterAsking)
{
    // A hidden session the board does not have: Unhide All asks first.
    m_home.write(QStringLiteral(".local/share/Purrlot/hidden.json"), "[\"claude-code:gone\"]");
    startBoard();
    const QRect before = geometry();
    const QPoint background = before.topLeft() + QPoint(4, 40);

    // Find Session, Always on Top, Single Row, Hidden (Unpin All is disabled here).
    rightClick(background);
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([] {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^Purrlot$")})
                   .split(u'\n')
                   .size() == 2;
    })) << "no alert";
    keys({QStringLiteral("shift+Tab"), QStringLiteral("space"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([this] {
        return settings().value(QStringLiteral("skipUnhideAllNotice")) == QJsonValue(true);
    })) << QJsonDocument(settings()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([this] {
        QFile file(m_home.paths().storeFile(QStringLiteral("hidden.json")));
        return file.open(QIODevice::ReadOnly) && file.readAll().trimmed() == "[]";
    }));

    // Nothing hidden now: Bounce is the fourth enabled item, Tile Size the fifth.
    rightClick(background);
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Right"), QStringLiteral("Return")}); // Off
    EXPECT_TRUE(waitUntil([this] {
        return settings().value(QStringLiteral("bounceCount")) == QJsonValue(0);
    })) << QJsonDocument(settings()).toJson().toStdString();
    rightClick(background);
    keys({QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Down"),
          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right"),
          QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Return")}); // Tiny
    EXPECT_TRUE(waitUntil([this] {
        return settings().value(QStringLiteral("scale")).toDouble() == 0.3;
    })) << QJsonDocument(settings()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([this, before] { return geometry().width() < before.width() / 2; }));
}

// The main menu's keys work on the board, and each change is written to the settings.
TEST_F(BoardOnX, MainMenuKeysChangeTheBoardAndWriteTheirSettings)
{
    startBoard();
    const QRect before = geometry();
    const QPoint background = before.topLeft() + QPoint(4, 40);
    auto setting = [this](const char* key) { return settings().value(QLatin1String(key)); };

    focusBoard();
    keys({QStringLiteral("ctrl+equal")});
    EXPECT_TRUE(waitUntil([&] { return std::abs(setting("scale").toDouble() - 1.15) < 1e-9; }))
        << QJsonDocument(settings()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([&] { return geometry().width() > before.width(); }));
    keys({QStringLiteral("ctrl+minus")});
    EXPECT_TRUE(waitUntil([&] { return std::abs(setting("scale").toDouble() - 1.0) < 1e-9; }));

    const int columns = setting("columns").toInt(5);
    keys({QStringLiteral("ctrl+bracketleft")});
    EXPECT_TRUE(waitUntil([&] { return setting("columns").toInt() == columns - 1; }))
        << QJsonDocument(settings()).toJson().toStdString();
    keys({QStringLiteral("ctrl+bracketright")});
    EXPECT_TRUE(waitUntil([&] { return setting("columns").toInt() == columns; }));

    ASSERT_TRUE(
        waitUntil([this] { return state().contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));
    keys({QStringLiteral("ctrl+super+t")});
    EXPECT_TRUE(waitUntil([&] { return setting("alwaysOnTop") == QJsonValue(false); }));
    EXPECT_TRUE(
        waitUntil([this] { return !state().contains(QStringLiteral("_NET_WM_STATE_ABOVE")); }));

    // Single Row has no key: it is in View, which ends the board's menu here with the other
    // main menus (this desktop has no menu bar of its own).
    rightClick(background);
    keys({QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Right")});
    for (int i = 0; i < 6; ++i)
        keys({QStringLiteral("Down")});
    keys({QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([&] { return setting("singleRow") == QJsonValue(true); }))
        << QJsonDocument(settings()).toJson().toStdString();
}

// An editor's terminal may pass ELECTRON_RUN_AS_NODE down; nothing the program starts gets it.
TEST_F(BoardOnX, ProgramsItStartsDoNotInheritElectronRunAsNode)
{
    // The program starts the opener only for an address the build was given.
    if (!MainMenuLayout::buildLinks().site)
        GTEST_SKIP() << "built without a web site: no menu item starts a program";
    const QString bin = m_home.path() + QStringLiteral("/bin");
    const QString dump = m_home.path() + QStringLiteral("/child-environment");
    m_home.write(
        QStringLiteral("bin/xdg-open"),
        QStringLiteral("#!/bin/sh\nenv > '%1.part' && mv '%1.part' '%1'\n").arg(dump).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("/xdg-open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    startBoard([&bin](QProcessEnvironment& environment) {
        environment.insert(QStringLiteral("ELECTRON_RUN_AS_NODE"), QStringLiteral("1"));
        environment.insert(QStringLiteral("PATH"),
                           bin + u':' + environment.value(QStringLiteral("PATH")));
        environment.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        environment.remove(QStringLiteral("BROWSER"));
    });
    // Help > Purrlot Website opens the site through the desktop's opener.
    rightClick(geometry().topLeft() + QPoint(4, 40));
    keys({QStringLiteral("Up"), QStringLiteral("Right"), QStringLiteral("Return")});
    ASSERT_TRUE(waitUntil([&dump] { return QFile::exists(dump); })) << "no program was started";
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray environment = file.readAll();
    EXPECT_TRUE(environment.contains("HOME=" + m_home.path().toUtf8()));
    EXPECT_FALSE(environment.contains("ELECTRON_RUN_AS_NODE"));
}

// The settings window as a user meets it: Ctrl+, brings it up on General, it comes back on
// the tab it was closed on, and its switches write the settings and the autostart entry.
TEST_F(BoardOnX, TheSettingsWindowOpensOnItsLastTabAndWritesWhatItShows)
{
    startBoard();
    auto settingsWindow = [](const char* title) {
        return run(QStringLiteral("xdotool"),
                   {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                    QStringLiteral("--name"), QStringLiteral("^%1$").arg(QLatin1String(title))})
            .section(u'\n', 0, 0);
    };
    auto openSettings = [this] {
        focusBoard();
        keys({QStringLiteral("ctrl+comma")});
    };
    QString window;
    openSettings();
    ASSERT_TRUE(waitUntil([&] { return !(window = settingsWindow("General")).isEmpty(); }))
        << "no settings window";
    QString size;
    EXPECT_TRUE(waitUntil([&] {
        size = run(QStringLiteral("xdotool"), {QStringLiteral("getwindowgeometry"), window});
        return size.contains(QStringLiteral("Geometry: 500x"));
    })) << size.toStdString();
    // Relative to the window's own corner: the window manager's frame moves it on screen.
    auto click = [this, &window](int x, int y) {
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), window,
                 QString::number(x), QString::number(y)});
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
        caughtUp();
    };

    // Open at login writes the autostart entry, and switching it off removes it.
    const QString entry = m_home.path() + QStringLiteral("/.config/autostart/purrlot.desktop");
    click(461, 196);
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(entry); })) << "no autostart entry";
    // It starts the program as the user did, through the launcher, not the file it handed over to.
    EXPECT_TRUE(QString::fromUtf8(m_home.read(entry))
                    .contains(QStringLiteral("\nExec=") +
                              XdgLoginItem::execArgument(QStringLiteral(PURRLOT_BINARY)) + u'\n'))
        << m_home.read(entry).toStdString();
    click(461, 196);
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(entry); }));

    // "Tray only" is the second presence, greyed without a tray: Up from the last goes past it
    // to the first, and the board stays reachable.
    click(392, 102);
    keys({QStringLiteral("End"), QStringLiteral("Up"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([this] {
        return settings().value(QStringLiteral("presence")) == QJsonValue(QStringLiteral("window"));
    })) << QJsonDocument(settings()).toJson().toStdString();
    EXPECT_TRUE(waitUntil([] { return !test::boardWindow().isEmpty(); }));

    // Closed on Alerts, it comes back on Alerts.
    click(255, 30);
    ASSERT_TRUE(waitUntil([&] { return !settingsWindow("Alerts").isEmpty(); }));
    keys({QStringLiteral("ctrl+w")});
    EXPECT_TRUE(waitUntil([&] { return settingsWindow("Alerts").isEmpty(); }));
    EXPECT_EQ(m_board.state(), QProcess::Running);
    openSettings();
    EXPECT_TRUE(waitUntil([&] { return !settingsWindow("Alerts").isEmpty(); }))
        << "the window did not come back on Alerts";
}

// Help's Alt alternate puts the board's account on the clipboard: the program's lines, then
// the count and one block per tile.
TEST_F(BoardOnX, CopyBoardDetailsWhileAltIsHeld)
{
    auto copyDetails = [this] {
        rightClick(geometry().topLeft() + QPoint(4, 40));
        keys({QStringLiteral("Up"), QStringLiteral("Right")});
        // Held, Alt swaps What's New for Diagnostic Report (disabled here) and Send Feedback
        // for Copy Board Details.
        xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
        caughtUp();
        keys({QStringLiteral("Down"), QStringLiteral("Return")});
        xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    };
    auto clipboard = [] {
        return run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                             QStringLiteral("clipboard")});
    };

    startBoard();
    copyDetails();
    // (The tool's output comes trimmed: the exact line feeds are the core test's.)
    EXPECT_TRUE(waitUntil([&] { return clipboard().contains(QStringLiteral("\n\n12 tiles\n\n")); }))
        << clipboard().toStdString();
    const QString demo = clipboard();
    EXPECT_TRUE(demo.startsWith(QStringLiteral("Purrlot 0.1\nClaude app not found\nsystem: ")))
        << demo.toStdString();
    EXPECT_TRUE(demo.contains(QStringLiteral("\nwindow day\nwatching: ")));
    EXPECT_EQ(demo.count(QStringLiteral("\n    status: ")), 12);
    test::stop(m_board);

    // An empty board: the account ends with the count and its empty line.
    writeSettings({});
    startBoard();
    copyDetails();
    EXPECT_TRUE(waitUntil([&] { return clipboard().endsWith(QStringLiteral("\n\n0 tiles")); }))
        << clipboard().toStdString();
}

// Hide Others minimises the other programs' windows and leaves the board; Hide minimises the
// board, which the window manager can bring back.
TEST_F(BoardOnX, HideOthersThenHide)
{
    QProcess other;
    other.start(QStringLiteral("xterm"),
                {QStringLiteral("-title"), QStringLiteral("other-program")});
    ASSERT_TRUE(other.waitForStarted(5000));
    QString otherWindow;
    ASSERT_TRUE(waitUntil([&] {
        otherWindow = run(QStringLiteral("xdotool"),
                          {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), QStringLiteral("^other-program$")})
                          .section(u'\n', 0, 0);
        return !otherWindow.isEmpty();
    }));
    startBoard();
    auto iconic = [](const QString& window) {
        return run(QStringLiteral("xprop"),
                   {QStringLiteral("-id"), window, QStringLiteral("WM_STATE")})
            .contains(QStringLiteral("Iconic"));
    };
    focusBoard();
    keys({QStringLiteral("ctrl+alt+h")});
    EXPECT_TRUE(waitUntil([&] { return iconic(otherWindow); })) << "the other window stayed";
    EXPECT_FALSE(iconic(m_window));

    keys({QStringLiteral("ctrl+h")});
    EXPECT_TRUE(waitUntil([&] { return iconic(m_window); })) << "the board stayed";
    test::stop(other);
}

// Asked to end by the session or the terminal (SIGTERM, SIGINT), the program quits as its Quit
// does: it exits with 0 and what it had pending is on disk, here where a drag left the board
// before the board came to rest.
TEST_F(BoardOnX, TermAndIntQuitAsQuitDoesAndKeepWhatWasPending)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        startBoard();
        const QRect start = geometry();
        // Dragged by its background; the signal comes as the drag ends, well inside the time
        // the board takes to come to rest and store where it is.
        drag(start.topLeft() + QPoint(6, 40), QPoint(80, 30));
        const QPoint movedTo = start.topLeft() + QPoint(80, 30);
        // A slow build may still be working through the drag's motion: the signal comes once the
        // board stands where it was dropped, checked often enough to stay inside that time.
        QDeadlineTimer moved(60000);
        while (geometry().topLeft() != movedTo && !moved.hasExpired())
            QThread::msleep(5);
        ::kill(pid_t(m_board.processId()), signal);
        ASSERT_TRUE(m_board.waitForFinished(10000));
        EXPECT_EQ(m_board.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_board.exitCode(), 0);
        EXPECT_EQ(QJsonDocument(settings().value(QStringLiteral("windowTopLeft")).toArray()),
                  QJsonDocument(QJsonArray{movedTo.x(), movedTo.y()}))
            << "started at " << start.x() << "," << start.y();
    }
}

} // namespace
} // namespace purrlot
