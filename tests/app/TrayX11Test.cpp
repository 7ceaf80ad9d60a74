/*
 * Runs the real program against a live X server and checks where it shows itself: as an icon
 * embedded in the tray, or as a board window. Each test optionally starts the tray, writes a
 * settings file holding one presence value, launches the program, then polls the window tree. The
 * tray has to be up before the program in tests that expect an icon or its absence.
 */
#include "TempHome.h"
#include "XDesktop.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <gtest/gtest.h>

// The program on the test's X server with openbox and trayer as the desktop's tray, read
// back with xwininfo and xdotool.
namespace purrlot {
namespace {

using test::run;
using test::stop;
using test::waitUntil;

// Indentation stands for nesting in the xwininfo tree; a blank line gives -1.
int depth(const QString& line)
{
    return int(line.indexOf(QRegularExpression(QStringLiteral("\\S"))));
}

// Whether a window of ours sits inside trayer's panel: an embedded tray icon.
bool iconInTray()
{
    const QStringList lines =
        run(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")})
            .split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!lines[i].contains(QStringLiteral("(\"panel\" \"trayer\")")))
            continue;
        const int panel = depth(lines[i]);
        // The panel's descendants are the lines directly below it with deeper indentation. With
        // the panel at 5, lines at 8 or 11 are searched, and the next line at 5, or a blank one at
        // -1, ends the search.
        for (qsizetype j = i + 1; j < lines.size() && depth(lines[j]) > panel; ++j) {
            if (lines[j].contains(QStringLiteral("(\"purrlot\" \"Purrlot\")")))
                return true;
        }
    }
    return false;
}

class TrayOnX : public test::OpenboxSuite {
protected:
    void startTrayer()
    {
        m_trayer.start(QStringLiteral("trayer"),
                       {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                        QStringLiteral("right"), QStringLiteral("--widthtype"),
                        QStringLiteral("pixel"), QStringLiteral("--width"), QStringLiteral("100"),
                        QStringLiteral("--heighttype"), QStringLiteral("pixel"),
                        QStringLiteral("--height"), QStringLiteral("24")});
        ASSERT_TRUE(m_trayer.waitForStarted(5000));
        // A started process may not have its window yet, so wait until the panel is in the tree.
        ASSERT_TRUE(waitUntil([] {
            return run(QStringLiteral("xwininfo"),
                       {QStringLiteral("-root"), QStringLiteral("-tree")})
                .contains(QStringLiteral("(\"panel\" \"trayer\")"));
        })) << "trayer did not come up";
    }

    // The no-tray test never starts m_trayer, so stop() must cope with an idle process.
    void TearDown() override
    {
        stop(m_program);
        stop(m_trayer);
    }

    void start(const char* presence)
    {
        // write() is given a path relative to the home: for /tmp/h, the first 7 characters go,
        // slash included.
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
    // An icon could arrive later than the board, so absence is checked only after a pause.
    QThread::msleep(500);
    EXPECT_FALSE(iconInTray());
}

// Without a tray the program would be unreachable: after a few tries the board shows.
TEST_F(TrayOnX, NoTrayShowsTheBoardInTrayOnlyPresence)
{
    start("menuBar");
    // The board must still be hidden after one second, then appear within the next 15.
    QThread::msleep(1000);
    EXPECT_FALSE(boardShown());
    EXPECT_TRUE(waitUntil(boardShown, 15000)) << "no board window";
}

} // namespace
} // namespace purrlot
