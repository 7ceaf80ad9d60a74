#include "platform/linux/SocketProgramInstance.h"
#include "support/ProgramOnX.h"
#include "support/XCursorImage.h"
#include "support/XShapes.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLineF>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include "support/XStacking.h"

#include <X11/Xlib.h>

// The program's start-up and presence on a desktop without a tray host, as a user meets them.
namespace purrlot {
namespace {

using test::waitUntil;
using test::xdotool;

// xdotool's move is a warp, which no device reports; the last point comes as a relative move,
// as a mouse's would.
void pointerTo(QPoint at)
{
    xdotool({QStringLiteral("mousemove"), QString::number(at.x() - 1), QString::number(at.y())});
    xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("1"), QStringLiteral("0")});
}

// Whether the window named by its id, or its frame, stands above the other.
bool standsAbove(const QString& upper, const QString& lower)
{
    return test::standsAbove(upper.toULongLong(), lower.toULongLong());
}

class AppDelegateOnX : public test::ProgramOnX {
protected:
    static constexpr QPoint pointerRest{640, 620};

    // With the running board minimised, a second start brings it back, says so and ends.
    void expectASecondStartBringsTheBoardBack(QProcess& second)
    {
        xdotool({QStringLiteral("windowminimize"), QStringLiteral("--sync"), m_window});
        ASSERT_TRUE(waitUntil([this] { return test::isIconic(m_window); }));
        start(second, false);
        ASSERT_TRUE(second.waitForFinished(10000)) << "the second program is still running";
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        EXPECT_EQ(second.readAllStandardOutput(),
                  QByteArray("Purrlot is already running; brought it forward\n"));
        EXPECT_TRUE(waitUntil([this] { return !test::isIconic(m_window); }, 3000))
            << "the first board stayed minimised";
        EXPECT_EQ(m_program.state(), QProcess::Running);
    }

    QStringList programWindows() const
    {
        return test::visibleWindows(
            {QStringLiteral("--pid"), QString::number(m_program.processId())});
    }

    // The program's windows that cover the whole screen: its cat windows.
    QStringList catWindows() const
    {
        QStringList windows;
        for (const QString& window : programWindows()) {
            if (test::windowGeometry(window) == screen)
                windows << window;
        }
        return windows;
    }

    // What a window shows, from its bounding shape: without a compositing manager a cat window
    // is cut to its cats' pixels.
    static QRect shown(const QString& window)
    {
        return test::WindowShapes::extents(test::windowShapes(window.toULong()).shown);
    }

    // The cat window once its cats have sat down: the pixels it shows are those that take the
    // mouse, as only a seated cat's are while the pointer is off it (a window that shows nothing
    // yet takes no click, and a walking cat takes one only under the pointer, over its whole
    // reach), and what it shows holds still over three looks.
    QRect catsSitting(const QString& window) const
    {
        // waitUntil asks once more after the wait: the answer is kept, so that a cat that
        // twitches its tail just then does not undo the three looks.
        QRect last;
        QRect sitting;
        int same = 0;
        test::waitUntil([&] {
            if (sitting.isEmpty()) {
                const test::WindowShapes shapes = test::windowShapes(window.toULong());
                const QRect now = !shapes.input.empty() && shapes.input == shapes.shown
                                      ? test::WindowShapes::extents(shapes.shown)
                                      : QRect();
                same = !now.isEmpty() && now == last ? same + 1 : 0;
                last = now;
                if (same >= 2)
                    sitting = now;
            }
            return !sitting.isEmpty();
        });
        return sitting;
    }

    // Starts the program with `waiting` sessions that want the user, each with a cat, and
    // returns its one cat window once the cats sit.
    QString catsOut(int waiting)
    {
        writeSettings({{QStringLiteral("cats.everyTile"), true},
                       {QStringLiteral("cats.whenFinished"), false}});
        addSessions(4 * waiting);
        // Below the board, off it: the cats' walks out and home are short.
        pointerTo(pointerRest);
        startProgram();
        QStringList windows;
        if (!waitUntil([&] { return !(windows = catWindows()).isEmpty(); }))
            return {};
        EXPECT_EQ(windows.size(), 1) << "one cat window for the one screen";
        return windows.front();
    }
};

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

// Shown at the end of the tray wait, the board is where the window manager put it, and so are
// what opens from it: a right-click's menu opens at the pointer, and a cat comes out of its tile.
// The window manager's framing of the newly shown board may outrun what Qt hears of it, so the
// start is tried twice.
TEST_F(AppDelegateOnX, MenusAndCatsComeFromTheBoardShownAfterTheTrayWait)
{
    writeSettings({{QStringLiteral("presence"), QStringLiteral("menuBar")},
                   {QStringLiteral("cats.everyTile"), true},
                   {QStringLiteral("cats.whenFinished"), false}});
    addSessions(3);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        pointerTo(pointerRest);
        startProgram();
        // The user's reaction to a board that has just shown.
        QThread::msleep(1500);
        const QRect place = board();
        ASSERT_FALSE(place.isEmpty());

        const QPoint at = place.center();
        pointerTo(at);
        const QStringList before = programWindows();
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QString menu;
        waitUntil(
            [&] {
                for (const QString& window : programWindows()) {
                    if (!before.contains(window))
                        menu = window;
                }
                return !menu.isEmpty();
            },
            3000);
        const QRect opened = menu.isEmpty() ? QRect() : test::windowGeometry(menu);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        ASSERT_FALSE(menu.isEmpty()) << "no menu";
        EXPECT_LE((opened.topLeft() - at).manhattanLength(), 2)
            << "the menu opened at " << opened.x() << "," << opened.y() << ", the pointer is at "
            << at.x() << "," << at.y() << ", the board at " << place.x() << "," << place.y();

        // A session that now waits: its cat's first steps are on the board. The pointer rests
        // at the board's top, so that the cat sits down on the board: a test slowed by a busy
        // machine may first see the cat only once it has sat, and a cat that came out
        // elsewhere is still first seen on its way there.
        pointerTo(QPoint(place.center().x(), place.top() + 8));
        writeSession(2, QStringLiteral("waiting"));
        QStringList cats;
        ASSERT_TRUE(waitUntil([&] { return !(cats = catWindows()).isEmpty(); })) << "no cat";
        // A window that shows nothing yet is cut to a pixel off the screen.
        QRect first;
        waitUntil(
            [&] {
                first = shown(cats.front());
                return first.width() > 8 && first.height() > 8;
            },
            3000);
        ASSERT_FALSE(first.isEmpty()) << "the cat never showed";
        EXPECT_TRUE(first.intersects(place))
            << "the cat came out at " << first.x() << "," << first.y() << " " << first.width()
            << "x" << first.height() << ", the board is at " << place.x() << "," << place.y() << " "
            << place.width() << "x" << place.height();

        test::stop(m_program);
        writeSession(2, QStringLiteral("idle"));
    }
}

// A second start on the same home brings the running board forward and ends.
TEST_F(AppDelegateOnX, ASecondStartBringsTheFirstBoardForwardAndEnds)
{
    startProgram();
    QProcess& second = *m_others.emplace_back(new QProcess);
    expectASecondStartBringsTheBoardBack(second);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(test::boardWindow(), m_window) << "one board";

    // Once the first has ended, a start runs again.
    test::stop(m_program);
    startProgram();
    QThread::msleep(500);
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

// Whatever stands at the lock's or the socket's name, a second start brings the running board
// forward, says so, and ends; the links are left as they are.
TEST_F(AppDelegateOnX, ASecondStartWithALinkPlantedStillBringsTheFirstForward)
{
    const QString runtime = m_home.path() + QStringLiteral("/.run");
    const QString target = m_home.path() + QStringLiteral("/elsewhere");
    const SocketProgramInstance names(runtime, m_home.paths());
    const std::pair<const char*, QStringList> rows[] = {
        {"the lock", {names.lockPath()}},
        {"the socket", {names.socketPath()}},
        {"both", {names.lockPath(), names.socketPath()}},
    };
    for (const auto& [planted, links] : rows) {
        SCOPED_TRACE(planted);
        test::programEnvironment(m_home); // makes the runtime folder
        // The lock an earlier row's program left is a plain file; a link now takes its place.
        QFile::remove(names.lockPath());
        for (const QString& link : links)
            ASSERT_TRUE(QFile::link(target, link));
        startProgram();
        QProcess second;
        expectASecondStartBringsTheBoardBack(second);
        if (HasFatalFailure())
            return;
        test::stop(m_program);
        for (const QString& link : links) {
            EXPECT_TRUE(QFileInfo(link).isSymLink());
            ASSERT_TRUE(QFile::remove(link));
        }
        EXPECT_FALSE(QFileInfo::exists(target));
    }
}

// A program that holds the home but does not answer is not said to have been brought forward.
TEST_F(AppDelegateOnX, ASecondStartThatIsNotAnsweredSaysSo)
{
    const QString runtime = m_home.path() + QStringLiteral("/.run");
    test::programEnvironment(m_home); // makes the runtime folder
    const SocketProgramInstance names(runtime, m_home.paths());
    const int held = ::open(QFile::encodeName(names.lockPath()).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(held, 0);
    const auto release = qScopeGuard([held] { ::close(held); });
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    QProcess second;
    start(second, false);
    ASSERT_TRUE(second.waitForFinished(10000)) << "the second program is still running";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardOutput(), QByteArray());
    EXPECT_TRUE(second.readAllStandardError().contains(
        "Purrlot is already running, but it did not answer; nothing was brought forward\n"));
}

// A quit that comes as soon as the program's main() runs (here: once it has first connected to
// the display, before the application object is made) ends it as any later quit does.
TEST_F(AppDelegateOnX, AQuitAtTheFirstMomentEndsAsAnyQuit)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        QProcess program;
        start(program, false);
        const QString fds = QStringLiteral("/proc/%1/fd").arg(program.processId());
        const auto hasSocket = [&fds] {
            for (const QString& name : QDir(fds).entryList(QDir::System | QDir::AllEntries |
                                                            QDir::NoDotAndDotDot)) {
                char target[64] = {};
                const QByteArray path = QFile::encodeName(fds + u'/' + name);
                if (::readlink(path.constData(), target, sizeof target - 1) > 0 &&
                    std::strncmp(target, "socket:", 7) == 0)
                    return true;
            }
            return false;
        };
        // What it needs is that main() runs, and a socket is the first sign of it: checked as
        // fast as it can be, for a signal that comes as early as the program can notice it.
        QDeadlineTimer deadline(10000);
        while (!hasSocket() && !deadline.hasExpired() && program.state() == QProcess::Running)
            QThread::usleep(200);
        ASSERT_FALSE(deadline.hasExpired()) << "the program never connected";
        ::kill(pid_t(program.processId()), SIGTERM);
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
        EXPECT_EQ(program.exitCode(), 0);
    }
}

// A quit moments after the program is started, while its libraries are still loading and no
// code of its own has run, ends it as any later quit does: an exit of 0, not the signal's
// default action, and no socket of its own left in the runtime folder. The moments count from
// the exec's success. A process the machine has not yet given a moment to run when the signal
// comes is ended by the kernel whatever the program would do, and on a busy machine that moment
// can come later than these: the signal then waits for the launcher's first instructions, which
// hold the quit signals back. It is still a static file with no loader mapped and nothing held
// back or caught until then; a program that loads its libraries first has the loader mapped by
// the exec itself, and is not waited for.
TEST_F(AppDelegateOnX, AQuitMomentsAfterTheStartEndsAsAnyQuit)
{
    const QDir runtime(m_home.path() + QStringLiteral("/.run"));
    const quint64 quits = (quint64(1) << (SIGTERM - 1)) | (quint64(1) << (SIGINT - 1));
    const auto mask = [](const QByteArray& status, const char* field) {
        const qsizetype at = status.indexOf(field);
        if (at < 0)
            return quint64(0);
        const qsizetype from = at + qsizetype(std::strlen(field));
        return status.mid(from, status.indexOf('\n', from) - from).trimmed().toULongLong(nullptr, 16);
    };
    for (const int afterMs : {10, 20, 40}) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << afterMs << " ms, round " << round);
            QProcess program;
            start(program, false);
            QElapsedTimer since;
            since.start();
            QThread::usleep(std::max<qint64>(0, afterMs * 1000 - since.nsecsElapsed() / 1000));
            const QString statusFile = QStringLiteral("/proc/%1/status").arg(program.processId());
            const QString mapsFile = QStringLiteral("/proc/%1/maps").arg(program.processId());
            const auto notYetRun = [&] {
                const QByteArray status = m_home.read(statusFile);
                return ((mask(status, "\nSigBlk:") | mask(status, "\nSigCgt:")) & quits) == 0 &&
                       !m_home.read(mapsFile).contains("/ld-linux");
            };
            QDeadlineTimer ran(15000);
            while (notYetRun() && !ran.hasExpired())
                QThread::usleep(200);
            ASSERT_FALSE(ran.hasExpired()) << "the program never ran";
            const qint64 sentAfterUs = since.nsecsElapsed() / 1000;
            ::kill(pid_t(program.processId()), SIGTERM);
            ASSERT_TRUE(program.waitForFinished(20000));
            EXPECT_EQ(program.exitStatus(), QProcess::NormalExit)
                << "ended by the signal itself, sent " << sentAfterUs << " us after the start";
            EXPECT_EQ(program.exitCode(), 0);
            EXPECT_EQ(runtime.entryList({QStringLiteral("purrlot-*.sock")}, QDir::System),
                      QStringList());
        }
    }
}

// Once it runs, the program holds no quit signal back, in any of its threads (what it starts,
// an editor or a terminal, inherits the mask of the thread that starts it), and it runs as the
// process a user looks for by name.
TEST_F(AppDelegateOnX, OnceRunningNoQuitSignalIsHeldBack)
{
    startProgram();
    const QString process = QStringLiteral("/proc/%1").arg(m_program.processId());
    EXPECT_EQ(m_home.read(process + QStringLiteral("/comm")), QByteArray("purrlot\n"));
    const QStringList threads =
        QDir(process + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_FALSE(threads.isEmpty());
    const quint64 quits = (quint64(1) << (SIGTERM - 1)) | (quint64(1) << (SIGINT - 1));
    for (const QString& thread : threads) {
        const QByteArray status =
            m_home.read(process + QStringLiteral("/task/") + thread + QStringLiteral("/status"));
        const qsizetype at = status.indexOf("\nSigBlk:");
        ASSERT_GE(at, 0) << status.toStdString();
        bool ok = false;
        const quint64 blocked = status.mid(at + 8, status.indexOf('\n', at + 1) - at - 8)
                                    .trimmed()
                                    .toULongLong(&ok, 16);
        ASSERT_TRUE(ok) << status.toStdString();
        EXPECT_EQ(blocked & quits, 0u) << "thread " << thread.toStdString();
    }
    // And a quit now ends it as any other.
    ::kill(pid_t(m_program.processId()), SIGTERM);
    ASSERT_TRUE(m_program.waitForFinished(20000));
    EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_program.exitCode(), 0);
}

// Started where there is no display to show on, the program says so on the terminal and ends
// with a failure, instead of Qt's abort.
TEST_F(AppDelegateOnX, WithoutADisplayItSaysWhyAndEnds)
{
    const std::pair<const char*, QByteArray> rows[] = {
        {"", "Purrlot cannot start: no X display: DISPLAY is not set\n"},
        {":97", "Purrlot cannot start: cannot connect to the X display \":97\"\n"},
    };
    for (const auto& [display, said] : rows) {
        SCOPED_TRACE(display);
        QProcess program;
        QProcessEnvironment environment = test::programEnvironment(m_home);
        environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(PURRLOT_BINARY), {});
        ASSERT_TRUE(program.waitForFinished(10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        EXPECT_EQ(program.readAllStandardError(), said);
    }
}

// Temporary files that killed writes left in our folders are gone once the program has started;
// a young one, which may belong to a write under way, and other programs' files stay.
TEST_F(AppDelegateOnX, LeftoversOfKilledWritesAreRemovedAtStart)
{
    const auto planted = [this](const QString& relative, qint64 secondsOld) {
        const QString path = m_home.write(relative, "half written");
        QFile file(path);
        file.open(QIODevice::ReadWrite);
        file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsOld),
                         QFileDevice::FileModificationTime);
        return path;
    };
    const QString share = QStringLiteral(".local/share/Purrlot/");
    const QStringList gone = {
        planted(share + QStringLiteral(".sessions.json.0a1b2c3d4e5f6"), 600),
        planted(share + QStringLiteral(".host-ids.json.1z2y3x4w5v6u"), 600),
        planted(QStringLiteral(".config/Purrlot/.settings.json.0a1b2c3d4e5f6"), 600),
        planted(QStringLiteral(".config/autostart/.purrlot.desktop.0a1b2c3d4e5f6"), 600),
    };
    const QStringList kept = {
        planted(share + QStringLiteral(".names.json.0a1b2c3d4e5f6"), 5),
        planted(QStringLiteral(".config/autostart/.other.desktop.0a1b2c3d4e5f6"), 600),
    };
    for (const QString& folder :
         {QStringLiteral("/.local/share/Purrlot"), QStringLiteral("/.config/Purrlot"),
          QStringLiteral("/.config/autostart")})
        QFile::setPermissions(m_home.path() + folder,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    startProgram();
    for (const QString& path : gone)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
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

// A waiting session's cat comes out of its tile and sits by the pointer; Alt over it shows the
// snooze's alarm clock, and a click opens the session and sends the cat home for good, after
// which its window closes.
TEST_F(AppDelegateOnX, ACatComesOutAndAClickOnItSendsItHome)
{
    const QString window = catsOut(1);
    ASSERT_FALSE(window.isEmpty()) << "no cat came out";
    const QRect cat = catsSitting(window);
    ASSERT_FALSE(cat.isEmpty()) << "the cat never sat";
    EXPECT_LT(QLineF(cat.center(), pointerRest).length(), 400) << "far from the pointer";

    pointerTo(cat.center());
    xdotool({QStringLiteral("keydown"), QStringLiteral("alt")});
    EXPECT_TRUE(waitUntil([] { return test::cursorSize() == QSize(25, 26); }, 5000))
        << "the alarm clock";
    xdotool({QStringLiteral("keyup"), QStringLiteral("alt")});
    EXPECT_TRUE(waitUntil([] { return test::cursorSize() != QSize(25, 26); }, 5000));

    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([this] { return catWindows().isEmpty(); }, 10000))
        << "the cat window stayed";
    // Sent home, the cat stays there though its session still waits.
    QThread::msleep(500);
    EXPECT_TRUE(catWindows().isEmpty());
    EXPECT_EQ(m_program.state(), QProcess::Running);
}

// A seated cat takes a click that comes as the pointer first reaches it, whether the
// pointer came by a mouse's move or by a warp (xdotool's absolute move, keyboard pointer tools),
// with the cats' clock at rest: the left button sends it home instead of raising the window
// below, the right one opens its menu instead of the window manager's.
TEST_F(AppDelegateOnX, ASeatedCatTakesAClickFromThePointersFirstMoveOverIt)
{
    struct Case {
        const char* name;
        bool warp;
        const char* button;
    };
    for (const Case c :
         {Case{"moved, right button", false, "3"}, Case{"warped, right button", true, "3"},
          Case{"moved, left button", false, "1"}, Case{"warped, left button", true, "1"}}) {
        SCOPED_TRACE(c.name);
        QString window;
        if (m_sessions.empty()) {
            window = catsOut(1);
        } else {
            startProgram();
            QStringList windows;
            if (waitUntil([&] { return !(windows = catWindows()).isEmpty(); }))
                window = windows.front();
        }
        ASSERT_FALSE(window.isEmpty()) << "no cat came out";
        // The pointer still long enough for the clock to rest, and the cat where it sat: on a
        // busy machine a walk can stall for longer than the looks that found it sitting.
        QRect cat;
        for (int look = 0; look < 5 && cat.isEmpty(); ++look) {
            cat = catsSitting(window);
            QThread::msleep(2500);
            if (shown(window) != cat)
                cat = QRect();
        }
        ASSERT_FALSE(cat.isEmpty()) << "the cat never sat";
        const QPoint to = cat.center();
        const int before = int(programWindows().size());
        const QStringList move =
            c.warp ? QStringList{QStringLiteral("mousemove"), QString::number(to.x()),
                                 QString::number(to.y())}
                   : QStringList{QStringLiteral("mousemove_relative"), QStringLiteral("--"),
                                 QString::number(to.x() - pointerRest.x()),
                                 QString::number(to.y() - pointerRest.y())};
        // A warp, 20 ms before the click; a move, with no time at all for the program to hear
        // of it before the click.
        xdotool(move + QStringList{QStringLiteral("sleep"),
                                   c.warp ? QStringLiteral("0.02") : QStringLiteral("0"),
                                   QStringLiteral("click"), QLatin1String(c.button)});
        if (QLatin1String(c.button) == QLatin1String("3")) {
            const bool menu =
                waitUntil([&] { return int(programWindows().size()) == before + 1; }, 3000);
            xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
            EXPECT_TRUE(menu) << "no cat menu";
        } else {
            EXPECT_TRUE(waitUntil([this] { return catWindows().isEmpty(); }, 10000))
                << "the cat stayed out";
        }
        test::stop(m_program);
        pointerTo(pointerRest);
    }
}

// The window manager raises the board over everything when it gets the keyboard, clicked after
// another program had it or given it back by Find Session: the cats stand above it again.
TEST_F(AppDelegateOnX, TheCatsStandAboveTheBoardAfterItGetsTheKeyboard)
{
    writeSettings({{QStringLiteral("cats.everyTile"), true},
                   {QStringLiteral("cats.whenFinished"), false},
                   {QStringLiteral("search.hotKey"), true}});
    addSessions(4);
    pointerTo(pointerRest);
    startProgram();
    QStringList windows;
    ASSERT_TRUE(waitUntil([&] { return !(windows = catWindows()).isEmpty(); })) << "no cat";
    const QString cats = windows.front();
    ASSERT_FALSE(catsSitting(cats).isEmpty()) << "the cat never sat";
    const QString other = startOtherProgram();
    ASSERT_FALSE(other.isEmpty());

    // A click on the board's edge, beside its tiles.
    const QRect shown = board();
    xdotool({QStringLiteral("mousemove"), QString::number(shown.x() + 4),
             QString::number(shown.y() + 40)});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    ASSERT_TRUE(waitUntil([this] { return test::activeWindow() == m_window; }, 3000));
    QThread::msleep(500);
    EXPECT_TRUE(standsAbove(cats, m_window)) << "after the board was activated";

    const auto findSession = [] { return test::windowNamed(QStringLiteral("Find Session")); };
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+f")});
    ASSERT_TRUE(waitUntil([&] { return !findSession().isEmpty(); }, 5000)) << "no Find Session";
    QThread::msleep(300);
    // From the key on, the stacking order is sampled every few milliseconds: the cats never
    // stand below the board, not even for a moment.
    test::StackingWatch catsOverBoard(cats.toULong(), m_window.toULong());
    ASSERT_TRUE(catsOverBoard.ok());
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    QElapsedTimer sampled;
    sampled.start();
    int samples = 0;
    int below = 0;
    qint64 firstBelow = -1;
    while (sampled.elapsed() < 1200) {
        ++samples;
        if (!catsOverBoard.above()) {
            ++below;
            if (firstBelow < 0)
                firstBelow = sampled.elapsed();
        }
        QThread::usleep(2000);
    }
    ASSERT_TRUE(waitUntil([&] { return findSession().isEmpty(); }, 3000));
    ASSERT_TRUE(waitUntil([this] { return test::activeWindow() == m_window; }, 3000))
        << "the keyboard went to " << test::activeWindow().toStdString();
    EXPECT_EQ(below, 0) << "the board stood above the cats in " << below << " of " << samples
                        << " samples, first " << firstBelow << " ms after the key";
    EXPECT_TRUE(standsAbove(cats, m_window)) << "after Find Session closed";
}

// The cat menu opens over a cat, and its "Send All Cats Home" empties the desktop.
TEST_F(AppDelegateOnX, SendAllCatsHomeFromTheCatMenuEmptiesTheDesktop)
{
    const QString window = catsOut(1);
    ASSERT_FALSE(window.isEmpty()) << "no cat came out";
    const QRect cat = catsSitting(window);
    ASSERT_FALSE(cat.isEmpty()) << "the cat never sat";
    pointerTo(cat.center());
    const int before = int(programWindows().size());
    xdotool({QStringLiteral("click"), QStringLiteral("3")});
    // The menu is ours before any key goes to it.
    const bool menu = waitUntil([&] { return int(programWindows().size()) == before + 1; }, 5000);
    if (!menu)
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    ASSERT_TRUE(menu) << "no cat menu";
    // Its last item, from the keyboard the menu holds.
    xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
    EXPECT_TRUE(waitUntil([this] { return catWindows().isEmpty(); }, 10000))
        << "the cat window stayed";
}

} // namespace
} // namespace purrlot
