/*
 * Checks the decisions behind the search view: which content fills it, what the no-results page
 * says, which footer hints apply, how the query field and filters look, and when a pointer report
 * moves the selection. The tests build entries and results by hand and compare plain values;
 * pointerMoves alone carries state between calls, in a variable its caller owns. Many expected
 * texts come from SearchCopy and KeyNames, so a change of wording there does not break the tables,
 * while a few literals pin the final text.
 */
#include "core/search/SearchViewState.h"

#include "core/base/KeyNames.h"
#include "core/search/SearchCopy.h"

#include <gtest/gtest.h>

using namespace purrlot;
using SearchViewState::Content;

// Makes a failed comparison print readable text. GoogleTest finds PrintTo by argument-dependent
// lookup on QString, so it must stay out of the unnamed namespace below, where that lookup would
// not see it.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString pastID = QStringLiteral("5c3a8e2b-1111-4222-8333-944455556666");

// An ended Claude Code session in a folder that is still there: it has a resume command.
SearchEntry past(bool hidden = false, QString id = pastID)
{
    SearchEntry::Given e;
    e.session.edit().providerID = QStringLiteral("claude-code");
    e.session.edit().id = std::move(id);
    e.folder = QStringLiteral("/w/web-app");
    e.folderExists = true;
    e.lastActive = Date{699'000'000};
    e.realTitle = QStringLiteral("fix the parser");
    e.isHidden = hidden;
    return SearchEntry::make(std::move(e));
}

// A Claude app chat: nothing to copy, no folder.
SearchEntry chat()
{
    // Neither folder nor folderExists is set, and the footer cases rely on that: this entry gets
    // neither a Finder nor a copy hint.
    SearchEntry::Given e;
    e.session.edit().providerID = QStringLiteral("claude-chat");
    e.session.edit().id = QStringLiteral("chat-1");
    e.lastActive = Date{699'000'000};
    e.realTitle = QStringLiteral("a chat");
    return SearchEntry::make(std::move(e));
}

SearchResults withRows(std::vector<SearchEntry> rows, qsizetype hidden = 0)
{
    SearchResults results;
    // The total must be taken before the rows are moved out; after the move, size() would no
    // longer give the count.
    results.total = qsizetype(rows.size());
    results.rows = std::move(rows);
    results.hiddenMatches = hidden;
    return results;
}

// A fixed locale keeps the count text the same on any machine, whatever its language settings.
const QLocale english(QLocale::English, QLocale::UnitedStates);

} // namespace

// The table fixes this order: rows give list; otherwise nothing loaded gives blank; then an entry
// that the hidden setting lets through gives noResults; then reading gives blank; what remains is
// nothingYet. Visible entries therefore win over reading, so noResults appears even while more is
// being read.
TEST(SearchViewState, ContentIsDecidedInOrder)
{
    const SearchResults none;
    const SearchResults some = withRows({past()});
    const SearchEntries nothing;
    const SearchEntries visible(std::vector<SearchEntry>{
        past(true), past(false, QStringLiteral("7d1e2f3a-1111-4222-8333-944455556666"))});
    const SearchEntries allHidden(std::vector<SearchEntry>{past(true)});

    // results and entries are references to the locals above, which must outlive the loop.
    // includeHidden decides whether hidden entries count as present: allHidden gives nothingYet
    // without it and noResults with it.
    struct Row {
        const char* name;
        const SearchResults& results;
        const SearchEntries& entries;
        bool hasLoaded;
        bool isReading;
        bool includeHidden;
        Content expected;
    } rows[] = {
        {"rows show whatever else holds", some, nothing, false, true, false, Content::list},
        {"nothing published yet", none, visible, false, false, false, Content::blank},
        {"nothing published yet, still reading", none, nothing, false, true, true, Content::blank},
        {"visible entries, no rows", none, visible, true, false, false, Content::noResults},
        {"visible entries, no rows, still reading", none, visible, true, true, false,
         Content::noResults},
        {"reading with every entry hidden", none, allHidden, true, true, false, Content::blank},
        {"reading with no entries", none, nothing, true, true, false, Content::blank},
        {"reading ended with no entries", none, nothing, true, false, false, Content::nothingYet},
        {"every entry hidden, hidden left out", none, allHidden, true, false, false,
         Content::nothingYet},
        {"every entry hidden, hidden included", none, allHidden, true, false, true,
         Content::noResults},
        {"no entries, hidden included", none, nothing, true, false, true, Content::nothingYet},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SearchViewState::content({.results = row.results,
                                            .entries = row.entries,
                                            .hasLoaded = row.hasLoaded,
                                            .isReading = row.isReading,
                                            .includeHidden = row.includeHidden}),
                  row.expected)
            << row.name;
    }
}

TEST(SearchViewState, NoResultsIsTitledWithTheLiveTextAndOffersToWidenANarrowedSearch)
{
    SearchResults results;
    results.hiddenMatches = 2;
    // The field is ahead of the query the results answer: the title follows the field, the
    // sentence the query.
    const SearchQuery narrowed(QStringLiteral("pars"), SearchSourceFilter::claudeCode,
                               SearchTimeRange::any, false);
    // The field text is trimmed for the title, so "  parser " becomes "parser", while the query's
    // own "pars" does not appear there.
    const SearchViewState::NoResults shown =
        SearchViewState::noResults(QStringLiteral("  parser "), narrowed, results);
    EXPECT_EQ(shown.title, SearchCopy::noResultsTitle(u"parser"));
    EXPECT_EQ(shown.description,
              SearchCopy::noResults(SearchSourceFilter::claudeCode, SearchTimeRange::any, 2));
    EXPECT_EQ(shown.searchEverything, SearchCopy::searchEverything());

    // A time range alone counts as narrowing, even with no text and every source.
    const SearchQuery byTime(QString(), SearchSourceFilter::all, SearchTimeRange::week, false);
    EXPECT_TRUE(SearchViewState::noResults(QString(), byTime, {}).searchEverything);

    // Source and time are at their widest, so there is nothing to widen and the offer stays empty.
    // The literal title below also pins the curly quotes.
    const SearchQuery wide(QStringLiteral("x"), SearchSourceFilter::all, SearchTimeRange::any,
                           true);
    const SearchViewState::NoResults open =
        SearchViewState::noResults(QStringLiteral("x"), wide, {});
    EXPECT_FALSE(open.searchEverything);
    EXPECT_EQ(open.title, QStringLiteral("No Results for “x”"));
}

// A refusal comes first and becomes the message; next, a route that cannot be followed, folderGone
// or noT3Code, puts its own text there. In both cases count, primary and Finder stay empty, and
// only copy can remain. Without a message the count shows, or the reading text in its place.
TEST(SearchViewState, FooterShowsTheMessageOrTheCountWithTheHintsThatApply)
{
    const SearchEntry ended = past();
    // gone and running each change one flag of ended. The copy hint shows the effect: a missing
    // folder keeps the command, a running session loses it.
    SearchEntry gone = ended;
    gone.folderExists = false;
    SearchEntry running = ended;
    running.isRunning = true;
    const SearchEntry app = chat();
    const SearchResults results = withRows({ended, app}, 3);
    const QString open = QStringLiteral("Open ↩");
    const QString resume = QStringLiteral("Resume in Terminal ↩");
    const QString count = results.countText(english, true);
    const QString shortCount = results.countText(english, false);
    // The Mac form is turned into this desktop's key names, so the table tests which hints appear
    // and not how they are spelled. HintsReadInThisDesktopsKeys covers the spelling.
    const QString copy = KeyNames::forDesktop(u"Copy Command ⇧⌘C");
    const QString finder = KeyNames::forDesktop(u"Show in Finder ⌘R");
    // This asserts instead of expecting: with equal texts the rows below could not notice count
    // and shortCount being swapped, so going on would prove little.
    ASSERT_NE(count, shortCount); // the hidden matches give the count its key hint

    using Footer = SearchViewState::Footer;
    struct Row {
        const char* name;
        std::optional<SearchRefusal> refusal;
        std::optional<SearchRoute> route;
        // With folderGone and noT3Code the label holds the reason itself; that text must come back
        // as message and not also as primary.
        std::optional<QString> primaryLabel;
        // Null means nothing is selected. The rows point at the entries above, so those must stay
        // alive while the loop runs.
        const SearchEntry* selected;
        bool showsReading;
        bool copied;
        // Members a row leaves out keep their defaults and are compared too, so an unexpected hint
        // fails the test.
        Footer expected;
    } rows[] = {
        {"nothing selected: the count alone",
         {},
         {},
         {},
         nullptr,
         false,
         false,
         {.count = count, .shortCount = shortCount}},
        {"an ended session with its folder",
         {},
         SearchRoute::resume,
         resume,
         &ended,
         false,
         false,
         {.count = count,
          .shortCount = shortCount,
          .primary = resume,
          .finder = finder,
          .copy = copy}},
        {"just copied",
         {},
         SearchRoute::resume,
         resume,
         &ended,
         false,
         true,
         {.count = count,
          .shortCount = shortCount,
          .primary = resume,
          .finder = finder,
          .copy = SearchCopy::copied()}},
        {"reading replaces the count",
         {},
         SearchRoute::resume,
         resume,
         &ended,
         true,
         false,
         {.count = SearchCopy::reading(),
          .shortCount = SearchCopy::reading(),
          .primary = resume,
          .finder = finder,
          .copy = copy}},
        {"no command and no folder: no copy, no Finder",
         {},
         SearchRoute::openInClaude,
         open,
         &app,
         false,
         false,
         {.count = count, .shortCount = shortCount, .primary = open}},
        {"a running session has no command",
         {},
         SearchRoute::open,
         open,
         &running,
         false,
         false,
         {.count = count, .shortCount = shortCount, .primary = open, .finder = finder}},
        {"a refusal hides the count, the primary and Finder, keeps copy",
         SearchRefusal::possiblyLive,
         SearchRoute::resume,
         resume,
         &ended,
         true,
         false,
         {.message = SearchRefusals::message(SearchRefusal::possiblyLive), .copy = copy}},
        {"a refusal without a command",
         SearchRefusal::noClaudeApp,
         SearchRoute::openInClaude,
         open,
         &app,
         false,
         false,
         {.message = SearchRefusals::message(SearchRefusal::noClaudeApp)}},
        {"a folder that has gone speaks before Return",
         {},
         SearchRoute::folderGone,
         SearchCopy::folderGone(),
         &gone,
         false,
         false,
         {.message = SearchCopy::folderGone(), .copy = copy}},
        {"no T3 Code",
         {},
         SearchRoute::noT3Code,
         SearchCopy::noT3Code(),
         &app,
         false,
         false,
         {.message = SearchCopy::noT3Code()}},
        {"a refusal wins over the route's text",
         SearchRefusal::possiblyLive,
         SearchRoute::folderGone,
         SearchCopy::folderGone(),
         &gone,
         false,
         false,
         {.message = SearchRefusals::message(SearchRefusal::possiblyLive), .copy = copy}},
    };
    for (const Row& row : rows) {
        const Footer shown = SearchViewState::footer({.results = results,
                                                      .refusal = row.refusal,
                                                      .route = row.route,
                                                      .primaryLabel = row.primaryLabel,
                                                      .selected = row.selected,
                                                      .showsReading = row.showsReading,
                                                      .copied = row.copied,
                                                      .locale = english});
        EXPECT_EQ(shown.message, row.expected.message) << row.name;
        EXPECT_EQ(shown.count, row.expected.count) << row.name;
        EXPECT_EQ(shown.shortCount, row.expected.shortCount) << row.name;
        EXPECT_EQ(shown.primary, row.expected.primary) << row.name;
        EXPECT_EQ(shown.finder, row.expected.finder) << row.name;
        EXPECT_EQ(shown.copy, row.expected.copy) << row.name;
    }
}

TEST(SearchViewState, HintsReadInThisDesktopsKeys)
{
    const SearchEntry ended = past();
    const SearchViewState::Footer shown =
        SearchViewState::footer({.results = withRows({ended}),
                                 .route = SearchRoute::resume,
                                 .primaryLabel = QStringLiteral("Resume in Terminal ↩"),
                                 .selected = &ended,
                                 .locale = english});
    // These are literals because building them with KeyNames, as the table above does, would hide
    // a fault in the conversion itself. Both the wording and the order of the keys change: ⇧⌘C
    // becomes Ctrl+Shift+C. They hold only where the desktop uses Ctrl.
    EXPECT_EQ(shown.finder, QStringLiteral("Show in File Manager Ctrl+R"));
    EXPECT_EQ(shown.copy, QStringLiteral("Copy Command Ctrl+Shift+C"));
    // No matches are hidden here, so the count carries no key hint.
    EXPECT_EQ(shown.count, QStringLiteral("1 session"));
}

TEST(SearchViewState, QueryRowAndFilters)
{
    EXPECT_EQ(SearchViewState::fieldRow(QString(), false), (SearchViewState::FieldRow{}));
    // A field holding one blank still offers the clear button, though the no-results title would
    // trim that blank away.
    EXPECT_EQ(SearchViewState::fieldRow(QStringLiteral(" "), true),
              (SearchViewState::FieldRow{.showsProgress = true, .showsClear = true}));

    EXPECT_FALSE(SearchViewState::sourceFilter(SearchSourceFilter::all).narrowed);
    EXPECT_TRUE(SearchViewState::sourceFilter(SearchSourceFilter::claudeApp).narrowed);
    EXPECT_EQ(SearchViewState::sourceFilter(SearchSourceFilter::claudeApp).label,
              SearchSourceFilters::label(SearchSourceFilter::claudeApp));
    EXPECT_FALSE(SearchViewState::timeFilter(SearchTimeRange::any).narrowed);
    EXPECT_TRUE(SearchViewState::timeFilter(SearchTimeRange::week).narrowed);
    EXPECT_EQ(SearchViewState::timeFilter(SearchTimeRange::week).label,
              SearchTimeRanges::label(SearchTimeRange::week));
}

// pointerMoves compares each report with last and stores the new place in it, so a call's answer
// depends on the calls before it and their order matters.
TEST(SearchViewState, OnlyARealMovementOfThePointerMovesTheSelection)
{
    std::optional<QPoint> last;
    // The first report after the model was made only records where the pointer is.
    EXPECT_FALSE(SearchViewState::pointerMoves(last, QPoint(100, 200)));
    EXPECT_EQ(last, QPoint(100, 200));
    // The list scrolled or changed under a resting pointer: the same place again.
    EXPECT_FALSE(SearchViewState::pointerMoves(last, QPoint(100, 200)));
    EXPECT_FALSE(SearchViewState::pointerMoves(last, QPoint(100, 200)));
    // Every real movement counts, however small.
    EXPECT_TRUE(SearchViewState::pointerMoves(last, QPoint(101, 200)));
    EXPECT_EQ(last, QPoint(101, 200));
    EXPECT_FALSE(SearchViewState::pointerMoves(last, QPoint(101, 200)));
    EXPECT_TRUE(SearchViewState::pointerMoves(last, QPoint(101, 180)));
}
