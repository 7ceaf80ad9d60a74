#include "support/ProgramOnX.h"

#include <QJsonObject>
#include <QThread>
#include <gtest/gtest.h>

// The search panel in the program on a laptop-sized X screen with openbox, opened from the
// board's menu and by the search key from another program, as a user meets it.
namespace purrlot {
namespace {

using test::run;
using test::waitUntil;
using test::xdotool;

const QString title = QStringLiteral("Find Session");

class SearchPanelOnX : public test::ProgramOnX {
protected:
    void TearDown() override
    {
        // A layout changed by a test goes back to the one every other test expects.
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        test::ProgramOnX::TearDown();
    }

    static QString panel() { return test::windowNamed(title); }
    static bool shown() { return !panel().isEmpty(); }

    static void key(const QString& keys)
    {
        run(QStringLiteral("sh"),
            {QStringLiteral("-c"), QStringLiteral("xdotool key %1").arg(keys)});
    }

    // The program with its search key switched on, and another program with the keyboard.
    QString startWithKeyAndOtherProgram()
    {
        writeSettings({{QStringLiteral("search.hotKey"), true}});
        startProgram();
        QThread::msleep(300);
        return startOtherProgram();
    }

    // Find Session is the board menu's first item, clicked as a user would.
    static void openFromBoardMenu(const QRect& board)
    {
        xdotool({QStringLiteral("mousemove"), QString::number(board.x() + 4),
                 QString::number(board.y() + 40)});
        QThread::msleep(150);
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        QThread::msleep(400);
        xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("30"), QStringLiteral("12")});
        QThread::msleep(150);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // The panel on screen with the keyboard: at the place it opens on this screen, centred
    // with its top a fifth of the way down.
    void expectShownWithKeyboard()
    {
        QString window;
        ASSERT_TRUE(waitUntil([&] { return !(window = panel()).isEmpty(); })) << "no panel";
        EXPECT_EQ(test::windowGeometry(window), QRect(320, 160, 640, 470));
        EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == window; }, 3000))
            << "the keyboard is in " << test::activeWindow().toStdString();
    }
};

TEST_F(SearchPanelOnX, TheBoardsFindSessionOpensThePanelAboveTheBoardAndEscapeClearsThenCloses)
{
    startProgram();
    QThread::msleep(500);
    const QRect shownBoard = board();
    openFromBoardMenu(shownBoard);
    // The pointer stays on the one screen there is.
    expectShownWithKeyboard();

    // Stacked above the always-on-top board.
    const QString stacking =
        run(QStringLiteral("xprop"),
            {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    auto at = [&stacking](const QString& id) {
        return stacking.indexOf(QStringLiteral("0x%1").arg(id.toULongLong(), 0, 16));
    };
    EXPECT_GT(at(panel()), at(m_window)) << stacking.toStdString();

    // Typed text is cleared by the first Escape, and the panel stays.
    key(QStringLiteral("p a r"));
    key(QStringLiteral("Escape"));
    QThread::msleep(400);
    EXPECT_TRUE(shown()) << "the first Escape closed the panel";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !shown(); }, 3000)) << "the second Escape left it open";

    // Later, after typing in another program, the click on Find Session is still the user's
    // latest act, and the panel gets the keyboard again.
    const QString other = startOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    QThread::msleep(300);
    key(QStringLiteral("l s"));
    QThread::msleep(300);
    openFromBoardMenu(shownBoard);
    expectShownWithKeyboard();
}

TEST_F(SearchPanelOnX, TheSearchKeyOpensAndClosesThePanelFromAnotherProgram)
{
    const QString other = startWithKeyAndOtherProgram();
    ASSERT_FALSE(other.isEmpty());

    struct Case {
        const char* name;
        QString keys;
        const char* layout; // set before the presses
    };
    const std::vector<Case> cases = {
        {"the key", QStringLiteral("ctrl+alt+super+f"), nullptr},
        {"with Num Lock on", QStringLiteral("Num_Lock ctrl+alt+super+f Num_Lock"), nullptr},
        // Dvorak moves F to another key: the grab follows it.
        {"after the layout changed", QStringLiteral("ctrl+alt+super+f"), "dvorak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.layout) {
            run(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us"),
                                              QStringLiteral("-variant"), QLatin1String(c.layout)});
            QThread::msleep(500);
        }
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
        QThread::msleep(150);
        key(c.keys);
        expectShownWithKeyboard();
        // A second press closes it and the other program has the keyboard again.
        QThread::msleep(300);
        key(c.keys);
        EXPECT_TRUE(waitUntil([] { return !shown(); }, 3000)) << "the second press left it open";
        EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == other; }, 3000))
            << "the keyboard is in " << test::activeWindow().toStdString();
    }
}

TEST_F(SearchPanelOnX, GoingToAnotherWindowHidesThePanel)
{
    const QString other = startWithKeyAndOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    key(QStringLiteral("ctrl+alt+super+f"));
    expectShownWithKeyboard();
    QThread::msleep(300);
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
    EXPECT_TRUE(waitUntil([] { return !shown(); }, 3000)) << "the panel stayed";
}

} // namespace
} // namespace purrlot
