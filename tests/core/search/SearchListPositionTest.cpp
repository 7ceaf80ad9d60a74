/*
 * Checks how a list position reacts when new rows are published or a row is chosen. A position
 * holds the selected id, whether the user chose it, the row count and a generation that rises when
 * the list is to be rebuilt. The first test runs independent before-and-after cases through
 * publish; the second carries one position through publishing, choosing, growth and a new query,
 * so its steps depend on their order.
 */
#include "core/search/SearchListPosition.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Rows "r1" to "rN", optionally with some ids moved to the front.
QStringList rows(int n, const QStringList& first = {})
{
    // The ids in `first` are left out of the count below, so the length stays n as long as they
    // lie within r1 to rN. For example rows(12, {r9, r10}) gives r9, r10, r1 to r8, r11, r12.
    QStringList out = first;
    for (int i = 1; i <= n; ++i) {
        const QString id = QStringLiteral("r%1").arg(i);
        if (!first.contains(id))
            out << id;
    }
    return out;
}

SearchListPosition at(int generation, std::optional<QString> selection, bool isYours, int count)
{
    SearchListPosition p;
    p.generation = generation;
    p.selection = std::move(selection);
    p.isYours = isYours;
    p.count = count;
    return p;
}

struct PublishCase {
    const char* name;
    SearchListPosition before;
    QStringList rows;
    bool newQuery;
    SearchListPosition after;
    std::optional<QString> scroll;
};

const QString r1 = QStringLiteral("r1");
const QString r3 = QStringLiteral("r3");
const QString r7 = QStringLiteral("r7");
const QString gone = QStringLiteral("gone");

} // namespace

TEST(SearchListPosition, PublishDecidesSelectionGenerationAndScroll)
{
    // Without a new query the generation rises only when more than five rows are lost: 20 to 15
    // keeps it at 2, 20 to 14 makes it 3. A rebuilt list scrolls to its selection, if it has one,
    // even when the selected row did not change.
    const PublishCase cases[] = {
        {"new query selects the first row and scrolls to it", at(4, r7, true, 20), rows(10), true,
         at(5, r1, false, 10), r1},
        {"new query without results", at(4, r7, true, 20), {}, true, at(5, {}, false, 0), {}},
        {"the automatic row moved to third: selection follows the first row, no scroll",
         at(2, r3, false, 10),
         rows(10, {QStringLiteral("r1"), QStringLiteral("r2")}),
         false,
         at(2, r1, false, 10),
         {}},
        {"the automatic row moved and the list lost six rows: rebuilt, scroll to the first",
         at(2, r3, false, 16), rows(10, {QStringLiteral("r1"), QStringLiteral("r2")}), false,
         at(3, r1, false, 10), r1},
        {"the chosen row is still there after losing five rows: kept, no scroll",
         at(2, r7, true, 20),
         rows(15),
         false,
         at(2, r7, true, 15),
         {}},
        {"the chosen row is still there after losing six rows: rebuilt, scroll to it",
         at(2, r7, true, 20), rows(14), false, at(3, r7, true, 14), r7},
        {"the chosen row is still there after growth",
         at(2, r7, true, 10),
         rows(30),
         false,
         at(2, r7, true, 30),
         {}},
        {"the chosen row is gone: the first row, automatic again", at(2, gone, true, 10), rows(10),
         false, at(2, r1, false, 10), r1},
        {"the chosen row is gone and the list shrank by six", at(2, gone, true, 20), rows(14),
         false, at(3, r1, false, 14), r1},
        {"no selection yet: the first row", at(1, {}, false, 0), rows(3), false,
         at(1, r1, false, 3), r1},
        {"the list emptied", at(1, r1, false, 3), {}, false, at(1, {}, false, 0), {}},
        {"the list emptied from more than five rows",
         at(1, r1, false, 9),
         {},
         false,
         at(2, {}, false, 0),
         {}},
    };
    for (const PublishCase& c : cases) {
        SCOPED_TRACE(c.name);
        // publish changes the position in place and returns the id to scroll to, so it works on a
        // copy and both outcomes are compared.
        SearchListPosition p = c.before;
        const std::optional<QString> scroll = p.publish(c.rows, c.newQuery);
        EXPECT_EQ(p, c.after);
        EXPECT_EQ(scroll, c.scroll);
    }
}

TEST(SearchListPosition, ChoosingKeepsTheListAndSurvivesRepublishing)
{
    SearchListPosition p;
    EXPECT_EQ(p, at(0, {}, false, 0));
    EXPECT_EQ(p.publish(rows(8), true), r1);
    p.choose(r3);
    // Choosing leaves the generation at 1 and the count at 8; it changes the selected id and marks
    // it as the user's.
    EXPECT_EQ(p, at(1, r3, true, 8));

    // The index grows underneath: r3 is now lower down, but it stays chosen.
    EXPECT_EQ(p.publish(rows(12, {QStringLiteral("r9"), QStringLiteral("r10")}), false),
              std::nullopt);
    EXPECT_EQ(p, at(1, r3, true, 12));

    // Typing starts over on the first row.
    EXPECT_EQ(p.publish(rows(4), true), r1);
    EXPECT_EQ(p, at(2, r1, false, 4));
}
