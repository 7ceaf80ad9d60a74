#include "support/ProgramOnX.h"

#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include "support/XPing.h"

// The search panel in the program on a laptop-sized X screen with openbox, opened from the
// board's menu and by the search key from another program, as a user meets it.
namespace purrlot {
namespace {

using test::run;
using test::runToEnd;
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

    // Waits until the program has handled what was sent to it so far: the keys it grabs, the
    // pointer, a new keyboard layout, another window taking the keyboard.
    void caughtUp() const
    {
        EXPECT_TRUE(test::programCaughtUp(m_window.toULong())) << "the program does not answer";
    }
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
        caughtUp();
        return startOtherProgram();
    }

    // Find Session is the board menu's first item, clicked as a user would.
    void openFromBoardMenu(const QRect& board) const
    {
        xdotool({QStringLiteral("mousemove"), QString::number(board.x() + 4),
                 QString::number(board.y() + 40)});
        xdotool({QStringLiteral("click"), QStringLiteral("3")});
        caughtUp();
        xdotool({QStringLiteral("mousemove_relative"), QStringLiteral("30"), QStringLiteral("12")});
        caughtUp();
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }

    // The program's windows on screen, its menus among them.
    int programWindows() const
    {
        return int(
            test::visibleWindows({QStringLiteral("--pid"), QString::number(m_program.processId())})
                .size());
    }

    // How far down the result area something is drawn, in the panel's points: the bottom of
    // its last row. A line counts as drawn where any pixel differs from the area's left edge.
    static int resultsBottom(const QString& window)
    {
        // The screenshot stays beside the test for whoever wants to look at it.
        const QString shot = QDir::current().absoluteFilePath(QStringLiteral("search-on-x.png"));
        runToEnd(QStringLiteral("import"),
                 {QStringLiteral("-window"), QStringLiteral("root"), shot});
        const QImage image(shot);
        const QRect at = test::windowGeometry(window);
        if (image.isNull() || at.isEmpty())
            return -1;
        // Below the query row and the filter bar, above the footer.
        int bottom = 0;
        for (int y = 90; y < 430; ++y) {
            const QRgb edge = image.pixel(at.x() + 2, at.y() + y);
            for (int x = 4; x < at.width() - 20; ++x) {
                if (image.pixel(at.x() + x, at.y() + y) != edge) {
                    bottom = y;
                    break;
                }
            }
        }
        return bottom;
    }

    // The panel on screen with the keyboard: at the place it opens on this screen, centred
    // with its top a fifth of the way down.
    void expectShownWithKeyboard()
    {
        QString window;
        ASSERT_TRUE(waitUntil([&] { return !(window = panel()).isEmpty(); })) << "no panel";
        EXPECT_EQ(test::windowGeometry(window), QRect(320, 160, 640, 470));
        EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == window; }))
            << "the keyboard is in " << test::activeWindow().toStdString();
    }
};

TEST_F(SearchPanelOnX, TheBoardsFindSessionOpensThePanelAboveTheBoardAndEscapeClearsThenCloses)
{
    startProgram();
    caughtUp();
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
    caughtUp();
    EXPECT_TRUE(shown()) << "the first Escape closed the panel";
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([] { return !shown(); })) << "the second Escape left it open";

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

TEST_F(SearchPanelOnX, TypingFiltersTheListAndAFilterMenuLeavesThePanelOpen)
{
    addSessions(6);
    startProgram();
    caughtUp();
    openFromBoardMenu(board());
    expectShownWithKeyboard();
    const QString window = panel();

    // Six rows under their day's header.
    int all = 0;
    ASSERT_TRUE(waitUntil([&] { return (all = resultsBottom(window)) > 300; }))
        << "the list ends at " << all;

    // One session's number, a word that no other session's title, folder or id begins with.
    int only = 0;
    for (int n : {1, 2, 3, 5, 6}) {
        const QString digit = QString::number(n);
        const QStringList words =
            m_home.path().split(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        if (std::none_of(words.begin(), words.end(),
                         [&](const QString& word) { return word.startsWith(digit); })) {
            only = n;
            break;
        }
    }
    ASSERT_NE(only, 0);
    key(QStringLiteral("t a s k space %1").arg(only));
    int one = 0;
    EXPECT_TRUE(waitUntil([&] { return (one = resultsBottom(window)) < all - 150; }))
        << "the list still ends at " << one << " of " << all;

    // The source filter's menu opens under its button, with a quick click, and the panel stays.
    const int before = programWindows();
    const QRect at = test::windowGeometry(window);
    xdotool(
        {QStringLiteral("mousemove"), QString::number(at.x() + 50), QString::number(at.y() + 69)});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
    EXPECT_TRUE(waitUntil([&] { return programWindows() > before; })) << "no menu";
    caughtUp();
    EXPECT_TRUE(shown()) << "the menu hid the panel";

    // Escape closes the menu alone; the panel keeps the keyboard and the typed text.
    key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] { return programWindows() == before; })) << "menu stayed";
    caughtUp();
    EXPECT_TRUE(shown()) << "closing the menu hid the panel";
    EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == window; }))
        << "the keyboard is in " << test::activeWindow().toStdString();
    EXPECT_LT(resultsBottom(window), all - 150) << "the query was lost";
}

TEST_F(SearchPanelOnX, TheSearchKeyOpensAndClosesThePanelFromAnotherProgram)
{
    const QString other = startWithKeyAndOtherProgram();
    ASSERT_FALSE(other.isEmpty());

    struct Case {
        const char* name;
        QString keys;
        QStringList layout; // set before the presses
    };
    // The key is the one at F's place, whatever the layout writes there.
    const std::vector<Case> cases = {
        {"the key", QStringLiteral("ctrl+alt+super+f"), {}},
        {"with Num Lock on", QStringLiteral("Num_Lock ctrl+alt+super+f Num_Lock"), {}},
        // Dvorak writes u at F's place.
        {"after a change to Dvorak",
         QStringLiteral("ctrl+alt+super+u"),
         {QStringLiteral("us"), QStringLiteral("-variant"), QStringLiteral("dvorak")}},
        // Russian writes а there, and has no Latin letters at all.
        {"after a change to Russian",
         QStringLiteral("ctrl+alt+super+Cyrillic_a"),
         {QStringLiteral("ru")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.layout.isEmpty()) {
            run(QStringLiteral("setxkbmap"), c.layout);
        }
        xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
        caughtUp();
        key(c.keys);
        expectShownWithKeyboard();
        // A second press closes it and the other program has the keyboard again.
        caughtUp();
        key(c.keys);
        EXPECT_TRUE(waitUntil([] { return !shown(); })) << "the second press left it open";
        EXPECT_TRUE(waitUntil([&] { return test::activeWindow() == other; }))
            << "the keyboard is in " << test::activeWindow().toStdString();
    }
}

TEST_F(SearchPanelOnX, OnALayoutWithoutLatinLettersTheKeyAtFsPlaceOpensThePanel)
{
    run(QStringLiteral("setxkbmap"), {QStringLiteral("ru")});
    const QString other = startWithKeyAndOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    key(QStringLiteral("ctrl+alt+super+Cyrillic_a"));
    expectShownWithKeyboard();
    caughtUp();
    key(QStringLiteral("ctrl+alt+super+Cyrillic_a"));
    EXPECT_TRUE(waitUntil([] { return !shown(); })) << "the second press left it open";

    // Latin letters added while the program runs: the same key.
    run(QStringLiteral("setxkbmap"), {QStringLiteral("us,ru")});
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
    caughtUp();
    key(QStringLiteral("ctrl+alt+super+f"));
    expectShownWithKeyboard();
}

TEST_F(SearchPanelOnX, CtrlShiftPeriodIncludesHiddenSessionsWhereShiftPeriodIsNotGreaterThan)
{
    // On the German layout Shift and the period key make a colon.
    run(QStringLiteral("setxkbmap"), {QStringLiteral("de")});
    const QString other = startWithKeyAndOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    key(QStringLiteral("ctrl+alt+super+f"));
    expectShownWithKeyboard();
    caughtUp();

    const QString hidden = QStringLiteral("search.includeHidden");
    key(QStringLiteral("ctrl+shift+period"));
    EXPECT_TRUE(waitUntil([&] { return settings().value(hidden).toBool(); }))
        << "hidden sessions were not included";
    key(QStringLiteral("ctrl+shift+period"));
    EXPECT_TRUE(waitUntil([&] { return !settings().value(hidden).toBool(); }))
        << "a second press left them included";
    EXPECT_TRUE(shown());
}

TEST_F(SearchPanelOnX, GoingToAnotherWindowHidesThePanel)
{
    const QString other = startWithKeyAndOtherProgram();
    ASSERT_FALSE(other.isEmpty());
    key(QStringLiteral("ctrl+alt+super+f"));
    expectShownWithKeyboard();
    caughtUp();
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), other});
    EXPECT_TRUE(waitUntil([] { return !shown(); })) << "the panel stayed";
}

} // namespace
} // namespace purrlot
