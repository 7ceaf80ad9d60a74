/*
 * Checks the texts and rows of the menu that lists hidden tiles, and the question asked before
 * unhiding all of them. Groups of sessions go in as plain data together with two counts, and rows
 * come out in display order with their kind, text, tag and tooltip. The detail line of a group is
 * built separately from its sessions and the Hidden record. Ages depend on a moment passed in as
 * now, so the fixed dates here give the same text on every run.
 */
#include "core/board/HiddenMenuRules.h"

#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

using HiddenMenuRules::Row;

TEST(HiddenMenuRules, TheOwningItemCountsHiddenEntries)
{
    EXPECT_EQ(HiddenMenuRules::ownerTitle(0), QStringLiteral("Hidden"));
    EXPECT_EQ(HiddenMenuRules::ownerTitle(3), QStringLiteral("Hidden (3)"));
}

TEST(HiddenMenuRules, NothingHiddenOffersUnhideAllAlone)
{
    // The first row is a disabled placeholder that stands in for the tiles. Unhide All stays
    // enabled even with a count of 0.
    const std::vector<Row> rows = HiddenMenuRules::rows({}, 0, 0);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].text, QStringLiteral("None Would Show Right Now"));
    EXPECT_FALSE(rows[0].enabled);
    EXPECT_EQ(rows[1].kind, Row::Kind::separator);
    EXPECT_EQ(rows[2].text, QStringLiteral("Unhide All (0)"));
    EXPECT_TRUE(rows[2].enabled);
}

TEST(HiddenMenuRules, TilesThenDormantEntriesThenUnhideAll)
{
    const std::vector<HiddenMenuRules::Group> groups = {
        {{QStringLiteral("R&D <b>x</b>"), QStringLiteral("api")},
         QStringLiteral("Claude · 5 min. ago")},
        {{QStringLiteral("Plain"), {}}, QStringLiteral("x")},
    };
    // The first number is the hidden entries that have no tile to show and the second is the total
    // for the last row: 2 groups and 2 dormant entries make 4.
    const std::vector<Row> rows = HiddenMenuRules::rows(groups, 2, 4);
    ASSERT_EQ(rows.size(), 6u);
    // The ampersand is doubled because a menu would otherwise take a single one as a shortcut
    // marker. The angle brackets stay as typed, since the text is not read as markup.
    EXPECT_EQ(rows[0].text, QStringLiteral("R&&D <b>x</b> — api   Claude · 5 min. ago"));
    EXPECT_EQ(rows[0].tooltip, QStringLiteral("Bring this tile back"));
    // The tag is the index of the group in the list passed in, which links a chosen row back to
    // its tile.
    EXPECT_EQ(rows[0].tag, 0);
    EXPECT_EQ(rows[1].text, QStringLiteral("Plain   x"));
    EXPECT_EQ(rows[1].tag, 1);
    EXPECT_EQ(rows[2].kind, Row::Kind::separator);
    EXPECT_EQ(rows[3].text, QStringLiteral("2 more, not active right now"));
    EXPECT_FALSE(rows[3].enabled);
    EXPECT_EQ(rows[3].tooltip, QStringLiteral("Hidden sessions older than the board's time "
                                              "window. They stay hidden if they wake up."));
    EXPECT_EQ(rows[5].text, QStringLiteral("Unhide All (4)"));
    // With no groups the placeholder takes row 0 and a separator row 1, so the dormant line lands
    // at index 2.
    EXPECT_EQ(HiddenMenuRules::rows({}, 1, 1)[2].text,
              QStringLiteral("1 more, not active right now"));
}

TEST(HiddenMenuRules, AGroupsDetailNamesItsSourceAndAge)
{
    const Date now{800'000'000};
    // The group takes its age from the most recent session: 300 s gives 5 minutes, and the 7200 s
    // of the other one does not appear.
    Session a = test::finished(QStringLiteral("a"), now - 300);
    Session b = test::finished(QStringLiteral("b"), now - 7200);
    b.workingDirectory = QStringLiteral("/work/p");
    Hidden hidden;
    hidden.hide(a);
    EXPECT_EQ(HiddenMenuRules::detail({a, b}, QStringLiteral("Claude Code"), hidden, now),
              QStringLiteral("Claude Code · 5 min. ago"));
    // Hiding the project of just one session in the group is enough to add the suffix, and the age
    // before it stays the same.
    hidden.hideProject(b);
    EXPECT_EQ(HiddenMenuRules::detail({a, b}, QStringLiteral("my-source"), hidden, now),
              QStringLiteral("my-source · 5 min. ago · whole project hidden"));
}

TEST(HiddenMenuRules, AgesInTheLargestWholeUnit)
{
    const Date now{800'000'000};
    struct Case {
        double ago;
        const char* text;
    };
    // Ages are cut down, never rounded up: 59.9 s is still 59 sec., 7199 s is one second short of
    // two hours and reads 1 hr., and 15 days hold two whole weeks. A negative age is a moment in
    // the future and changes the wording.
    const Case cases[] = {{12, "12 sec. ago"}, {59.9, "59 sec. ago"},     {60, "1 min. ago"},
                          {7199, "1 hr. ago"}, {3 * 86400, "3 days ago"}, {15 * 86400, "2 wk. ago"},
                          {-120, "in 2 min."}};
    for (const Case& c : cases)
        EXPECT_EQ(HiddenMenuRules::shortAgo(now - c.ago, now), QString::fromUtf8(c.text)) << c.ago;
    // For an extreme date only some text is required, as its exact number is of no interest here.
    EXPECT_FALSE(HiddenMenuRules::shortAgo(Date::distantPast(), now).isEmpty());
}

TEST(HiddenMenuRules, UnhideAllAsksOnlyWhenSomethingStaysOff)
{
    EXPECT_FALSE(HiddenMenuRules::asks(0, false));
    // One entry that would stay off the board is enough to ask, unless the second argument is
    // true, which silences the question.
    EXPECT_TRUE(HiddenMenuRules::asks(1, false));
    EXPECT_FALSE(HiddenMenuRules::asks(1, true));
}

TEST(HiddenMenuRules, TheNoticeSaysWhatComesBackAndWhatStaysOff)
{
    struct Case {
        qsizetype n;
        int d;
        SourceWindow window;
        const char* informative;
    };
    // The first number is all hidden tiles and the second those that stay off, so 3 and 1 leave 2
    // coming back. A single remaining tile needs singular verbs throughout. With the window set to
    // everything there is no age limit to name, so the sentence gives no reason of age.
    const Case cases[] = {
        {3, 1, SourceWindow::day,
         "2 will come back on the board now. The other 1 is older than 24 hours, the board's "
         "time window, so it stays off the board unless it becomes active again — but it "
         "won't be hidden any more if it does."},
        {5, 4, SourceWindow::everything,
         "1 will come back on the board now. The other 4 are not on the board right now, so "
         "they stay off the board unless they become active again — but they won't be hidden "
         "any more if they do."},
        {2, 2, SourceWindow::threeDays,
         "0 will come back on the board now. The other 2 are older than 3 days, the board's "
         "time window, so they stay off the board unless they become active again — but they "
         "won't be hidden any more if they do."},
        {4, 2, SourceWindow::week,
         "2 will come back on the board now. The other 2 are older than a week, the board's "
         "time window, so they stay off the board unless they become active again — but they "
         "won't be hidden any more if they do."},
    };
    for (const Case& c : cases) {
        const HiddenMenuRules::Notice notice = HiddenMenuRules::notice(c.n, c.d, c.window);
        EXPECT_EQ(notice.message, QStringLiteral("Unhide all %1 tiles?").arg(c.n));
        EXPECT_EQ(notice.informative, QString::fromUtf8(c.informative));
    }
}

} // namespace
} // namespace purrlot
