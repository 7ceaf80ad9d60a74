/*
 * Checks how a search filters entries, counts hidden matches, orders, caps and groups the rows,
 * and words the count line. The early tests state the expected rows by hand. The later ones run
 * the same query over other forms of the list (shared pointers, a laid-out list, one laid out
 * after another) or from several threads, and demand the result of a plain vector or of a simple
 * walk written in the test. A new list form must therefore agree with the plain one down to ties,
 * caps and hidden counts. Times are fixed and days are mostly reckoned in a fixed zone, so results
 * don't hang on the machine's clock.
 */
#include "core/search/SearchResults.h"

#include "core/base/TextOrder.h"
#include "support/ScopedEnv.h"

#include <QDateTime>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <time.h>

using namespace purrlot;

// Must stay outside the unnamed namespace below, where argument-dependent lookup for QString would
// not find it.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// A named zone with daylight saving gives the day limits the same place on every machine, and days
// of 23 and 25 hours to test.
const QTimeZone berlin("Europe/Berlin");

// The tests fill this by position, as in {"chat", time, "title", source, hidden}, so changing the
// order of the fields changes what those lists mean.
struct Spec {
    QString id;
    double lastActive = 0; // seconds since 1970
    QString title;
    SearchSource source = SearchSource::terminal;
    bool hidden = false;
};

// An empty title is replaced by the id. Rows that differ in id then differ in title too, which
// keeps them from being marked as titled alike in tests that are about something else.
SearchEntry entry(const Spec& spec)
{
    Session s;
    s.providerID = QStringLiteral("claude-code");
    s.id = spec.id;
    return SearchEntry::make({.lastActive = Date::fromUnix(spec.lastActive),
                              .source = spec.source,
                              .isHidden = spec.hidden,
                              .session = s,
                              .realTitle = spec.title.isEmpty() ? spec.id : spec.title});
}

SearchQuery query(const QString& text, SearchSourceFilter source = SearchSourceFilter::all,
                  SearchTimeRange time = SearchTimeRange::any, bool includeHidden = false)
{
    return SearchQuery(text, source, time, includeHidden);
}

QStringList ids(const std::vector<SearchEntry>& rows)
{
    QStringList out;
    for (const SearchEntry& row : rows)
        out << row.session->id;
    return out;
}

// The string carries no offset, so the parser's own zone is dropped: only the date and the time of
// day are taken from it and placed in Berlin. "2026-03-30T00:00:00" is thus midnight there,
// whatever zone the machine is in.
Date berlinTime(const char* iso)
{
    const QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
    return Date::fromUnix(
        static_cast<double>(QDateTime(t.date(), t.time(), berlin).toSecsSinceEpoch()));
}

} // namespace

TEST(SearchResults, FiltersMatchesAndCountsHiddenMatches)
{
    // "old" lies 90000 seconds back, which is 25 hours, so the day range leaves it out while the
    // entries a few minutes old stay in.
    const double now = 1'800'000'000;
    const std::vector<SearchEntry> entries = {
        entry({"code", now - 100, "parser work"}),
        entry({"chat", now - 200, "parser chat", SearchSource::chat}),
        entry({"old", now - 90000, "parser old"}),
        entry({"hidden", now - 300, "parser hidden", SearchSource::terminal, true}),
        entry({"hiddenChat", now - 300, "parser", SearchSource::chat, true}),
        entry({"other", now - 50, "lexer"}),
    };
    const Date present = Date::fromUnix(now);
    // The hidden count obeys the same text and source filter as the rows: "parser" has two hidden
    // matches, but one of them is a chat, so the claudeCode filter leaves 1. Once hidden entries
    // are included they become rows and the count falls to 0. "hidden" and "hiddenChat" have equal
    // times and are ordered by id. "  ...  " holds no term and so matches "other" as well.
    struct Row {
        SearchQuery q;
        QStringList rows;
        qsizetype hidden;
    } rows[] = {
        {query("parser"), {"code", "chat", "old"}, 2},
        {query("parser", SearchSourceFilter::claudeCode), {"code", "old"}, 1},
        {query("parser", SearchSourceFilter::all, SearchTimeRange::day), {"code", "chat"}, 2},
        {query("parser", SearchSourceFilter::all, SearchTimeRange::any, true),
         {"code", "chat", "hidden", "hiddenChat", "old"},
         0},
        {query("  ...  "), {"other", "code", "chat", "old"}, 2},
        {query("nomatch"), {}, 0},
    };
    for (const Row& row : rows) {
        const SearchResults r = SearchResults::run(row.q, entries, present, berlin);
        EXPECT_EQ(ids(r.rows), row.rows) << row.q.text.toStdString();
        // The total can equal the number of rows here because these lists are far shorter than the
        // default cap of 200.
        EXPECT_EQ(r.total, row.rows.size());
        EXPECT_EQ(r.hiddenMatches, row.hidden) << row.q.text.toStdString();
    }
}

TEST(SearchResults, OrderIsLatestFirstThenIdByScalar)
{
    const double t = 1'800'000'000;
    // U+FF21 sorts before U+1F600 by scalar, after it by UTF-16 unit.
    const std::vector<SearchEntry> entries = {
        entry({QString::fromUtf8("😀"), t}),
        entry({QString(QChar(0xFF21)), t}),
        entry({"b", t}),
        entry({"a", t}),
        entry({"newest", t + 1}),
        entry({"oldest", t - 1}),
    };
    // In UTF-16 the emoji begins with the surrogate 0xD83D, which is below 0xFF21, so comparing
    // QStrings unit by unit would put it first. The four entries at time t show the order by id;
    // "newest" and "oldest" show that time comes before it.
    const SearchResults r = SearchResults::run(query(""), entries, Date::fromUnix(t), berlin);
    EXPECT_EQ(ids(r.rows), (QStringList{"newest", "a", "b", QString(QChar(0xFF21)),
                                        QString::fromUtf8("😀"), "oldest"}));
}

TEST(SearchResults, CapAndCountLine)
{
    const double t = 1'800'000'000;
    std::vector<SearchEntry> entries;
    // Each entry is a second older than the one before, and ids are padded to four digits, so the
    // order by time and the order by id agree: s0000 first, s1233 last.
    for (int i = 0; i < 1234; ++i)
        entries.push_back(entry({QStringLiteral("s%1").arg(i, 4, 10, QChar(u'0')), t - i}));
    entries.push_back(entry({"h1", t, "", SearchSource::terminal, true}));
    entries.push_back(entry({"h2", t, "", SearchSource::terminal, true}));
    entries.push_back(entry({"h3", t, "", SearchSource::terminal, true}));

    const SearchResults r = SearchResults::run(query(""), entries, Date::fromUnix(t), berlin);
    // The default cap keeps i = 0 to 199, hence s0199 as the last row. The total is taken before
    // the cap and leaves out the three hidden entries.
    ASSERT_EQ(r.rows.size(), 200u);
    EXPECT_EQ(r.total, 1234);
    EXPECT_EQ(r.rows.front().session->id, "s0000");
    EXPECT_EQ(r.rows.back().session->id, "s0199");
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(r.countText(english, false), "200 of 1,234 sessions · 3 more are hidden");
    EXPECT_EQ(r.countText(english, true),
              "200 of 1,234 sessions · 3 more are hidden (Ctrl+Shift+. to show)");
    // The locale changes just the grouping of the digits, 1.234 for 1,234; the words stay English.
    EXPECT_EQ(r.countText(QLocale(QLocale::German, QLocale::Germany), false),
              "200 of 1.234 sessions · 3 more are hidden");

    // Filling the fields by hand tests the wording without a search. Rows are resized along with
    // the total, since a total above the number of rows would give the "200 of 1,234" form. With a
    // total of 0 the line is empty, even though three matches are hidden.
    SearchResults counts;
    counts.hiddenMatches = 3;
    EXPECT_EQ(counts.countText(english, true), "");
    counts.total = 1;
    counts.hiddenMatches = 0;
    counts.rows.resize(1);
    EXPECT_EQ(counts.countText(english, true), "1 session");
    counts.total = 5;
    counts.rows.resize(5);
    counts.hiddenMatches = 1;
    EXPECT_EQ(counts.countText(english, true),
              "5 sessions · 1 more is hidden (Ctrl+Shift+. to show)");
    counts.total = 12345;
    counts.rows.resize(12345);
    counts.hiddenMatches = 0;
    EXPECT_EQ(counts.countText(english, true), "12,345 sessions");

    // A cap of 0 is a valid request and gives no rows, though entries match.
    EXPECT_EQ(SearchResults::run(query(""), entries, Date::fromUnix(t), berlin, 0).rows.size(), 0u);
    EXPECT_EQ(SearchResults::empty(), SearchResults{});
}

TEST(SearchResults, RowsTitledAlikeShowTheirStart)
{
    const double t = 1'800'000'000;
    const std::vector<SearchEntry> entries = {
        entry({"a", t, "Same"}),    entry({"b", t - 1, "Same"}), entry({"c", t - 2, "Alone"}),
        entry({"d", t - 3, "Cut"}), entry({"e", t - 4, "Cut"}),
    };
    // The cap of 4 keeps a, b, c and d and cuts e. Rows are compared by title after the cut, so
    // "Cut" is unique among those left, while the two rows titled "Same" are both marked.
    const SearchResults r = SearchResults::run(query(""), entries, Date::fromUnix(t), berlin, 4);
    ASSERT_EQ(r.rows.size(), 4u);
    EXPECT_TRUE(r.rows[0].showsStart);
    EXPECT_TRUE(r.rows[1].showsStart);
    EXPECT_FALSE(r.rows[2].showsStart);
    EXPECT_FALSE(r.rows[3].showsStart);  // its namesake was cut off by the cap
    EXPECT_FALSE(entries[0].showsStart); // the index's entries are left alone
    // The times are within four seconds of now, in the middle of a Berlin day, so one group holds
    // the whole list. Its rows must carry the same marks as the flat list.
    EXPECT_EQ(r.groups.size(), 1u);
    EXPECT_EQ(r.groups[0].rows, r.rows);
}

TEST(SearchResults, DaySectionsFollowCalendarDaysAcrossDaylightSaving)
{
    // Clocks went forward in Berlin on 29 March 2026: that day had 23 hours.
    const Date spring = berlinTime("2026-03-30T10:00:00");
    // And back on 25 October 2026: 25 hours.
    const Date autumn = berlinTime("2026-10-26T12:00:00");
    // Limits are midnights counted in calendar days: 1, 7 and 30 days before 30 March give 29
    // March, 23 March and 28 February. 29 March had 82800 seconds, so 86400 - 1800 seconds before
    // midnight is 23:30 on 28 March, already in the week. 25 October had 90000 seconds, so 90000 -
    // 1 seconds before midnight is still one second into yesterday. Steps of 86400 seconds would
    // get both wrong.
    struct Row {
        Date now;
        Date date;
        SearchSection section;
    } rows[] = {
        {spring, spring + 3600, SearchSection::today}, // the future
        {spring, berlinTime("2026-03-30T00:00:00"), SearchSection::today},
        {spring, berlinTime("2026-03-30T00:00:00") - 1, SearchSection::yesterday},
        {spring, berlinTime("2026-03-29T00:00:00"), SearchSection::yesterday},
        // 24 hours before the start of today lies an hour into yesterday's calendar day
        // before: still the week.
        {spring, berlinTime("2026-03-30T00:00:00") - 86400 + 1800, SearchSection::week},
        {spring, berlinTime("2026-03-23T00:00:00"), SearchSection::week},
        {spring, berlinTime("2026-03-23T00:00:00") - 1, SearchSection::month},
        {spring, berlinTime("2026-02-28T00:00:00"), SearchSection::month},
        {spring, berlinTime("2026-02-28T00:00:00") - 1, SearchSection::older},
        {autumn, berlinTime("2026-10-25T00:00:00"), SearchSection::yesterday},
        {autumn, berlinTime("2026-10-25T00:00:00") - 1, SearchSection::week},
        {autumn, berlinTime("2026-10-26T00:00:00") - 90000 + 1, SearchSection::yesterday},
    };
    for (const Row& row : rows) {
        // The streamed value is the row's distance from now in seconds, which tells which row
        // failed.
        EXPECT_EQ(SearchSections::of(row.date, row.now, berlin), row.section)
            << (row.date - row.now);
    }

    // The local zone, as the program uses it; the C library's zone follows TZ back at the end.
    struct ZoneReread {
        // Locals are destroyed in reverse order. The environment guard is declared after this
        // object and so ends first; this call then reads TZ as the guard has left it. Swapping the
        // two declarations would leave the C library in the Berlin zone for later tests.
        ~ZoneReread() { tzset(); }
    } rereadAfterRestore;
    const test::ScopedEnv zone("TZ", "Europe/Berlin");
    // Changing the environment variable alone does not make the C library read it again.
    tzset();
    EXPECT_EQ(
        SearchSections::of(berlinTime("2026-03-29T00:00:00"), spring, QTimeZone::systemTimeZone()),
        SearchSection::yesterday);
    EXPECT_EQ(SearchSections::of(berlinTime("2026-03-29T00:00:00") - 1, spring,
                                 QTimeZone::systemTimeZone()),
              SearchSection::week);

    // Rows are grouped in order, each section once.
    std::vector<SearchEntry> entries = {
        entry({"t", (spring - 60).toUnix()}),
        entry({"y", berlinTime("2026-03-29T12:00:00").toUnix()}),
        entry({"o", berlinTime("2025-01-01T12:00:00").toUnix()}),
        entry({"t2", (spring - 120).toUnix()}),
    };
    const SearchResults r = SearchResults::run(query(""), entries, spring, berlin);
    ASSERT_EQ(r.groups.size(), 3u);
    EXPECT_EQ(r.groups[0].id(), "today");
    EXPECT_EQ(ids(r.groups[0].rows), (QStringList{"t", "t2"}));
    EXPECT_EQ(r.groups[1].section, SearchSection::yesterday);
    EXPECT_EQ(r.groups[2].section, SearchSection::older);
    EXPECT_EQ(SearchSections::title(SearchSection::week), "Previous 7 Days");
}

TEST(SearchResults, ACancelledRunGivesNothing)
{
    const std::vector<SearchEntry> entries = {entry({"a", 0})};
    std::stop_source stop;
    // First a run whose token has not been signalled must give a result, so that the missing
    // result below can be put down to the stop request. Runs given a token return an optional; the
    // runs without one return the results themselves.
    EXPECT_TRUE(SearchResults::run(query(""), entries, Date{}, berlin, 200, stop.get_token()));
    stop.request_stop();
    EXPECT_EQ(SearchResults::run(query(""), entries, Date{}, berlin, 200, stop.get_token()),
              std::nullopt);
}

TEST(SearchResults, SearchesAtTheSameTimeEachGiveWhatOneAloneGives)
{
    // Long lists are walked by several threads that claim their shares as they go; searches
    // that overlap share the kept helpers or start their own, and none may take another's
    // share or lose one of its own.
    const double t = 1'800'000'000;
    const char* words[] = {"alpha", "beta", "gamma", "delta", "parser", "panel"};
    std::vector<SearchEntry> entries;
    // 7919 shares no factor with 5000, so the 90000 entries fall evenly on 5000 times, 18 to each,
    // and order among them depends on the id. The product stays below 713 million and fits an int.
    // The two word indexes run through all 36 title pairs.
    for (int i = 0; i < 90000; ++i) {
        entries.push_back(entry(
            {QStringLiteral("s%1").arg(i), t - (i * 7919 % 5000),
             QString::fromLatin1(words[i % 6]) + u' ' + QString::fromLatin1(words[(i / 6) % 6]),
             SearchSources::allCases[static_cast<std::size_t>(i) % 9], i % 13 == 0}));
    }
    std::vector<SearchEntries::Shared> shared;
    for (const SearchEntry& e : entries)
        shared.push_back(std::make_shared<const SearchEntry>(e));
    // The pointers are moved into the list, while the plain vector stays as it is for the other
    // half of the searches.
    const SearchEntries laid(std::move(shared), SearchEntries::LaidOut::yes);
    const Date now = Date::fromUnix(t);
    const std::vector<SearchQuery> queries = {query(""), query("pa"), query("parser gam"),
                                              query("zz"), query("be", SearchSourceFilter::chats)};
    // The reference results are made one after another on this thread, before any of the competing
    // searches starts.
    std::vector<SearchResults> alone;
    for (const SearchQuery& q : queries)
        alone.push_back(SearchResults::run(q, entries, now, berlin));
    std::atomic<int> wrong{0};
    std::vector<std::thread> searches;
    // Adding the thread number to the round makes the threads begin with different queries, 0 to
    // 3, and step through the five from there. Even rounds search the laid-out list and odd rounds
    // the plain one, so both kinds can overlap.
    for (int s = 0; s < 4; ++s) {
        // The thread number is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        searches.emplace_back([&, s] {
            for (int round = 0; round < 6; ++round) {
                const std::size_t k = static_cast<std::size_t>(s + round) % queries.size();
                const SearchResults r = round % 2 == 0
                                            ? SearchResults::run(queries[k], laid, now, berlin)
                                            : SearchResults::run(queries[k], entries, now, berlin);
                // Threads just count their mismatches; the expectation is checked once, after the
                // join.
                if (!(r == alone[k]))
                    ++wrong;
            }
        });
    }
    for (std::thread& search : searches)
        search.join();
    EXPECT_EQ(wrong.load(), 0);
    // A search stopped before it starts gives nothing, however many threads walk its list.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(SearchResults::run(queries[1], laid, now, berlin, 200, stop.get_token()),
              std::nullopt);
    EXPECT_EQ(SearchResults::run(queries[1], entries, now, berlin, 200, stop.get_token()),
              std::nullopt);
}

TEST(SearchResults, ALongListGivesWhatOneOrderedWalkGives)
{
    // Long enough to be walked in several stretches at once.
    const double t = 1'800'000'000;
    const char* words[] = {"alpha", "beta", "gamma", "delta", "parser", "panel"};
    std::vector<SearchEntry> entries;
    // As above, many entries share a time: 120000 entries over 5000 times are 24 to each. Ids
    // differ throughout, so time and id together leave no ties and the expected order is unique.
    for (int i = 0; i < 120000; ++i) {
        entries.push_back(entry(
            {QStringLiteral("s%1").arg(i),
             t - (i * 7919 % 5000), // many equal times
             QString::fromLatin1(words[i % 6]) + u' ' + QString::fromLatin1(words[(i / 6) % 6]),
             SearchSources::allCases[static_cast<std::size_t>(i) % 9], i % 13 == 0}));
    }
    for (const char* text : {"", "pa", "parser gam", "zz"}) {
        const SearchQuery q = query(QString::fromLatin1(text), SearchSourceFilter::claudeCode);
        std::vector<const SearchEntry*> expected;
        qsizetype hidden = 0;
        // This is the rule of a search written out as one plain loop: source and text decide
        // whether an entry matches, and a hidden match is counted but not listed. The time range
        // needs no test because the query leaves it open.
        for (const SearchEntry& e : entries) {
            if (!SearchSourceFilters::admits(q.source, e.source) || !e.matches(q))
                continue;
            if (e.isHidden)
                ++hidden;
            else
                expected.push_back(&e);
        }
        // Later times come first, and equal times are ordered by id, compared by code point as the
        // search does.
        std::stable_sort(expected.begin(), expected.end(), [](auto* a, auto* b) {
            if (a->lastActive != b->lastActive)
                return a->lastActive > b->lastActive;
            return codePointLess(a->id, b->id);
        });
        const SearchResults r = SearchResults::run(q, entries, Date::fromUnix(t), berlin);
        EXPECT_EQ(r.total, static_cast<qsizetype>(expected.size())) << text;
        EXPECT_EQ(r.hiddenMatches, hidden) << text;
        QStringList want;
        // The default cap is applied to the reference after sorting, and the total above is
        // compared before it. For "zz" both are empty.
        for (std::size_t i = 0; i < std::min<std::size_t>(200, expected.size()); ++i)
            want << expected[i]->session->id;
        EXPECT_EQ(ids(r.rows), want) << text;
    }
}

TEST(SearchResults, ASharedListGivesWhatThePlainListGives)
{
    // Entries alike in time and id are ordered by their place in the list, never by where
    // they lie in memory: the shared entries are made last to first.
    const double t = 1'800'000'000;
    std::vector<SearchEntry> entries;
    // Ids repeat every 500 entries and times every 7, so entries 3500 apart, such as 0 and 3500,
    // are equal in both. Their titles and some of their sources differ, so a swap between them
    // shows up in the comparison.
    for (int i = 0; i < 60000; ++i) {
        entries.push_back(entry(
            {QStringLiteral("s%1").arg(i % 500), t - (i % 7), QStringLiteral("parser %1").arg(i),
             SearchSources::allCases[static_cast<std::size_t>(i) % 9], i % 11 == 0}));
    }
    std::vector<SearchEntries::Shared> shared(entries.size());
    // The index is lowered in the test itself, which lets an unsigned counter run down to 0 and
    // stop, also for an empty list.
    for (std::size_t i = entries.size(); i-- > 0;)
        shared[i] = std::make_shared<const SearchEntry>(entries[i]);
    const SearchEntries list(std::move(shared));
    // The short list is built straight from entries, not from pointers, and so covers the other
    // constructor as well as a small size.
    const SearchEntries shortList(std::vector<SearchEntry>(entries.begin(), entries.begin() + 900));
    const std::vector<SearchEntry> shortEntries(entries.begin(), entries.begin() + 900);
    for (const char* text : {"", "parser", "parser 59", "zz"}) {
        // With a cap of 5 the cut can fall among entries alike in time and id, where a wrong
        // tie-break changes which rows are kept and not just their order.
        for (int cap : {200, 5}) {
            const SearchQuery q = query(QString::fromLatin1(text));
            const SearchResults plain =
                SearchResults::run(q, entries, Date::fromUnix(t), berlin, cap);
            EXPECT_EQ(SearchResults::run(q, list, Date::fromUnix(t), berlin, cap), plain) << text;
            EXPECT_EQ(SearchResults::run(q, shortList, Date::fromUnix(t), berlin, cap),
                      SearchResults::run(q, shortEntries, Date::fromUnix(t), berlin, cap))
                << text;
        }
    }
}

TEST(SearchResults, ALaidOutListGivesWhatThePlainListGives)
{
    // Fields in several scripts; terms of one to many bytes, ones whose first four bytes start
    // a word but whose rest does not follow, one that would run on into the next field, and
    // the filters and the hidden switch.
    const double t = 1'800'000'000;
    const QString titles[] = {QStringLiteral("parser pars"),   QStringLiteral("Straße café"),
                              QStringLiteral("東京 データ"),   QStringLiteral("сервер ошибка"),
                              QStringLiteral("--verbose fix"), QStringLiteral("😀deploy"),
                              QStringLiteral("auth fixer"),    QString()};
    std::vector<SearchEntry> entries;
    // Each cycle of eight titles ends with a missing one. Ids repeat every 700 entries and times
    // every 97, which together repeat after 67900, so among these 60000 no two entries are alike
    // in both. Every fifteenth entry has both the folder ending in "ab" and the branch "cdef",
    // which is what "abcd" would wrongly match if fields ran together.
    for (int i = 0; i < 60000; ++i) {
        Session s;
        s.providerID = QStringLiteral("claude-code");
        s.id = QStringLiteral("s%1").arg(i % 700);
        const QString& title = titles[i % 8];
        entries.push_back(SearchEntry::make({
            .lastActive = Date::fromUnix(t - (i % 97) * 3600),
            .source = SearchSources::allCases[static_cast<std::size_t>(i) % 9],
            .isHidden = i % 17 == 0,
            .session = s,
            .realTitle = title.isEmpty() ? std::nullopt : std::optional<QString>(title),
            .folder = i % 3 == 0 ? std::optional<QString>(QStringLiteral("/src/ab")) : std::nullopt,
            .branch = i % 5 == 0 ? std::optional<QString>(QStringLiteral("cdef")) : std::nullopt,
            .firstPrompt = QStringLiteral("fix the %1 auth").arg(i % 13),
        }));
    }
    std::vector<SearchEntries::Shared> shared;
    for (const SearchEntry& e : entries)
        shared.push_back(std::make_shared<const SearchEntry>(e));
    // The short copy has to be taken before the full vector is moved into the list below.
    const std::vector<SearchEntries::Shared> fewShared(shared.begin(), shared.begin() + 900);
    const std::vector<SearchEntry> few(entries.begin(), entries.begin() + 900);
    const SearchEntries list(std::move(shared), SearchEntries::LaidOut::yes);
    const SearchEntries fewList(fewShared, SearchEntries::LaidOut::yes);
    // Without a layout the comparisons below could pass while testing nothing of it.
    ASSERT_NE(list.layout(), nullptr);
    // "parsex" agrees with "parser" in its first four bytes and fails after them. "strasse caf"
    // must find "Straße café" by folded text, and "deploy verbose" needs words that follow an
    // emoji and dashes; those two stand in different titles.
    struct Case {
        const char* text;
        SearchSourceFilter source;
        SearchTimeRange time;
        bool hidden;
    } cases[] = {
        {"", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"p", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"par", SearchSourceFilter::all, SearchTimeRange::any, true},
        {"parser", SearchSourceFilter::claudeCode, SearchTimeRange::any, false},
        {"parsex", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"fix auth", SearchSourceFilter::all, SearchTimeRange::week, false},
        {"abcd", SearchSourceFilter::all, SearchTimeRange::any, false}, // "ab" ends its field
        {"strasse caf", SearchSourceFilter::all, SearchTimeRange::any, true},
        {"東京 デー", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"ошиб", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"deploy verbose", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"zqxwv", SearchSourceFilter::all, SearchTimeRange::any, false},
        {"é", SearchSourceFilter::all, SearchTimeRange::any, false},
    };
    for (const Case& c : cases) {
        for (int cap : {200, 5}) {
            SCOPED_TRACE(std::string(c.text) + " cap " + std::to_string(cap));
            const SearchQuery q = query(QString::fromUtf8(c.text), c.source, c.time, c.hidden);
            const Date now = Date::fromUnix(t);
            EXPECT_EQ(SearchResults::run(q, list, now, berlin, cap),
                      SearchResults::run(q, entries, now, berlin, cap));
            EXPECT_EQ(SearchResults::run(q, fewList, now, berlin, cap),
                      SearchResults::run(q, few, now, berlin, cap));
        }
    }
}

TEST(SearchResults, AListLaidOutAfterAnotherGivesWhatOneLaidOutAloneGives)
{
    // A published list takes the word prefixes of the entries it shares with the list before
    // it from that list. Between the two: entries dropped, new ones put in, one replaced by an
    // entry of other texts under the same id, and a stretch moved further than the next few
    // places, in prompts kept packed as the catalogue keeps them: ASCII of both cases (read
    // where they lie) and other scripts (copied folded).
    const double t = 1'800'000'000;
    const QString prompts[] = {QStringLiteral("Fix the parser crash on empty input"),
                               QStringLiteral("Straße café öffnen"),
                               QStringLiteral("東京 データ 移行"),
                               QStringLiteral("сервер ошибка лог"),
                               QStringLiteral("add --verbose flag to deploy"),
                               QStringLiteral("😀 deploy the panel")};
    // The title holds the given first word, which lets the queries tell kept, new and replaced
    // entries apart. The two prompts vary at different rates, so six neighbours share a last
    // prompt but not a first one.
    const auto make = [&](int i, const QString& firstWord) {
        Session s;
        s.providerID = QStringLiteral("claude-code");
        s.id = QStringLiteral("s%1").arg(i);
        return std::make_shared<const SearchEntry>(SearchEntry::make({
            .lastActive = Date::fromUnix(t - i * 60),
            .session = s,
            .realTitle = QStringLiteral("%1 task %2").arg(firstWord).arg(i),
            .firstPrompt = MaybeText::packed(prompts[i % 6]),
            .lastPrompt = MaybeText::packed(prompts[(i / 6) % 6] + QStringLiteral(" Again")),
        }));
    };
    std::vector<SearchEntries::Shared> before;
    for (int i = 0; i < 400; ++i)
        before.push_back(make(i, QStringLiteral("alpha")));
    // The pointers are copied, not moved, because the next list must hold the very same entry
    // objects for sharing to apply.
    const SearchEntries first(before, SearchEntries::LaidOut::yes);

    std::vector<SearchEntries::Shared> after;
    // Traced: 44 is a multiple of 11, so new entry s1044 goes in ahead of s44. 77 is a multiple of
    // 7 as well, and the drop comes first, so neither it nor a new entry is added. 100 is a
    // multiple of neither and is replaced by an "omega" entry that is also called s100.
    for (std::size_t i = 40; i < before.size(); ++i) {
        if (i % 7 == 0)
            continue; // dropped
        if (i % 11 == 0)
            after.push_back(make(int(1000 + i), QStringLiteral("kappa"))); // new
        after.push_back(i == 100 ? make(100, QStringLiteral("omega")) : before[i]);
    }
    after.insert(after.end(), before.begin(), before.begin() + 40); // moved to the end

    // The third argument names the earlier list. The list after it is laid out from the same
    // entries with no predecessor and serves as the reference.
    const SearchEntries next(after, SearchEntries::LaidOut::yes, &first);
    const SearchEntries alone(after, SearchEntries::LaidOut::yes);
    ASSERT_NE(next.layout(), nullptr);
    ASSERT_NE(alone.layout(), nullptr);
    // The loop indexes both layouts by the same number, so their lengths must agree first.
    ASSERT_EQ(next.layout()->rows.size(), alone.layout()->rows.size());
    for (std::size_t i = 0; i < alone.layout()->rows.size(); ++i) {
        EXPECT_EQ(next.layout()->rows[i].prefixesAt, alone.layout()->rows[i].prefixesAt) << i;
        EXPECT_EQ(next.layout()->prefixesOf(i), alone.layout()->prefixesOf(i)) << i;
    }
    std::vector<SearchEntry> plain;
    for (const SearchEntries::Shared& e : after)
        plain.push_back(*e);
    const Date now = Date::fromUnix(t);
    // "omeg" has a single match, the replaced s100. Taking over prefixes by id instead of by entry
    // would lose it and would leave s100 to be found under "alph". "😀" has no term and so matches
    // everything.
    for (const char* text : {"fix", "omeg", "kapp", "alph", "str", "caf", "東京", "ошиб", "verb",
                             "again", "😀", "dep pan"}) {
        SCOPED_TRACE(text);
        const SearchQuery q = query(QString::fromUtf8(text));
        EXPECT_EQ(SearchResults::run(q, next, now, berlin),
                  SearchResults::run(q, plain, now, berlin));
    }

    // The only new entry starts no word.
    Session s;
    s.providerID = QStringLiteral("claude-code");
    s.id = QStringLiteral("wordless");
    std::vector<SearchEntries::Shared> more = after;
    more.insert(more.begin() + 3, std::make_shared<const SearchEntry>(SearchEntry::make({
                                      .lastActive = Date::fromUnix(t),
                                      .session = s,
                                      .realTitle = QStringLiteral("😀 —"),
                                  })));
    // This predecessor was itself laid out after another list, so the prefixes pass through two
    // steps.
    const SearchEntries last(more, SearchEntries::LaidOut::yes, &next);
    ASSERT_NE(last.layout(), nullptr);
    // The plain copy gets the same entry at the same place, since both lists must agree in order.
    plain.insert(plain.begin() + 3, *more[3]);
    for (const char* text : {"fix", "omeg", "dep pan", ""}) {
        SCOPED_TRACE(text);
        const SearchQuery q = query(QString::fromUtf8(text));
        EXPECT_EQ(SearchResults::run(q, last, now, berlin),
                  SearchResults::run(q, plain, now, berlin));
    }
}

TEST(SearchResults, ListsOfMoreDistinctWordStartsThanSixteenBitsTellApartGiveWhatPlainListsGive)
{
    // Each entry's prompt starts words no other entry's does, so the lists' tables of distinct
    // word prefixes grow past what sixteen-bit places tell apart: one list laid out after
    // another lets go of the places only entries dropped used, and holds the prefixes
    // themselves once even that is not enough, as does the list after it.
    const double t = 1'800'000'000;
    // Writes n as four base-26 digits with "a" for 0: 0 gives "aaaa", 1 "aaab" and 26 "aaba". Four
    // letters reach 456976 words, well above the 92000 used here, so none repeats.
    const auto wordOf = [](int n) {
        QString word;
        for (int j = 0; j < 4; ++j, n /= 26)
            word.prepend(QChar(u'a' + n % 26));
        return word;
    };
    const auto make = [&](int i) {
        QStringList words;
        for (int k = 0; k < 40; ++k) {
            const int n = i * 40 + k;
            // Even numbers get a fifth letter. A query longer than four letters then has to be
            // checked against the text beyond the prefix: wordOf(36000) with "q" matches,
            // wordOf(36001) with "q" does not.
            words << wordOf(n) + (n % 2 == 0 ? QStringLiteral("q") : QString());
        }
        Session s;
        s.providerID = QStringLiteral("claude-code");
        s.id = QStringLiteral("s%1").arg(i);
        return std::make_shared<const SearchEntry>(SearchEntry::make({
            .lastActive = Date::fromUnix(t - i * 60),
            .session = s,
            .realTitle = QStringLiteral("Task %1").arg(i),
            .firstPrompt = MaybeText::packed(words.join(u' ')),
        }));
    };
    std::vector<SearchEntries::Shared> made;
    for (int i = 0; i < 2300; ++i)
        made.push_back(make(i));
    // Stretches take pointers from the one vector, so overlapping lists hold the same entry
    // objects.
    const auto stretch = [&](int from, int to) {
        return std::vector<SearchEntries::Shared>(made.begin() + from, made.begin() + to);
    };
    // About 61,500 distinct prefixes; then 41,000 of them kept and 16,400 new; then 16,400
    // more; then fewer again.
    const SearchEntries a(stretch(0, 1500), SearchEntries::LaidOut::yes);
    const SearchEntries b(stretch(500, 1900), SearchEntries::LaidOut::yes, &a);
    const SearchEntries c(stretch(500, 2300), SearchEntries::LaidOut::yes, &b);
    const SearchEntries d(stretch(900, 2300), SearchEntries::LaidOut::yes, &c);
    const SearchEntries* chained[] = {&a, &b, &c, &d};
    for (const SearchEntries* list : chained)
        ASSERT_NE(list->layout(), nullptr);
    EXPECT_NE(a.layout()->table, nullptr);
    EXPECT_NE(b.layout()->table, nullptr);
    EXPECT_LE(b.layout()->table->size(), SearchEntries::mostCoded);
    EXPECT_EQ(c.layout()->table, nullptr);
    // The last list would again fit with about 57400 prefixes, but it follows one without a table
    // and goes without one too.
    EXPECT_EQ(d.layout()->table, nullptr);

    const Date now = Date::fromUnix(t);
    for (const SearchEntries* list : chained) {
        const std::vector<SearchEntries::Shared> entries(list->shared().begin(),
                                                         list->shared().end());
        const SearchEntries alone(entries, SearchEntries::LaidOut::yes);
        // Prefixes read through a table and prefixes held directly must come out the same, row by
        // row.
        for (std::size_t i = 0; i < entries.size(); ++i)
            ASSERT_EQ(list->layout()->prefixesOf(i), alone.layout()->prefixesOf(i)) << i;
        std::vector<SearchEntry> plain;
        for (const SearchEntries::Shared& e : entries)
            plain.push_back(*e);
        // The words are chosen by entry: 36000 / 40 is entry 900, the first of the last list;
        // 70000 is in entry 1750, which the first list lacks; 83999 is in entry 2099, which just
        // the last two hold. "zzzz" is in none.
        for (const QString& text :
             {QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("dx"),
              QStringLiteral("dxa"), wordOf(36000), wordOf(36000) + QStringLiteral("q"),
              wordOf(36001) + QStringLiteral("q"), wordOf(70000), wordOf(83999),
              QStringLiteral("task ") + wordOf(61001), QStringLiteral("zzzz")}) {
            SCOPED_TRACE(text.toStdString());
            const SearchQuery q = query(text);
            EXPECT_EQ(SearchResults::run(q, *list, now, berlin, 50),
                      SearchResults::run(q, plain, now, berlin, 50));
        }
    }
}

TEST(SearchResults, EachRowOfALaidOutListIsTestedOnItsOwnWordPrefixesAlone)
{
    // Words alike in their first two bytes, so that only the prefixes tell the rows apart, over
    // a list long enough to be walked in several stretches: a row at the end of one is tested
    // on its own prefixes, not on those of the rows after it.
    const double t = 1'800'000'000;
    std::vector<SearchEntries::Shared> shared;
    std::vector<SearchEntry> plain;
    // The titles run from "wa0" to "wa9", so a three-letter query fits every tenth row, 900 of
    // 9000, and its neighbours on both sides must be refused.
    for (int i = 0; i < 9000; ++i) {
        Session s;
        s.providerID = QStringLiteral("claude-code");
        s.id = QStringLiteral("s%1").arg(i);
        plain.push_back(SearchEntry::make({
            .lastActive = Date::fromUnix(t - i * 60),
            .session = s,
            .realTitle = QStringLiteral("wa%1").arg(i % 10),
        }));
        shared.push_back(std::make_shared<const SearchEntry>(plain.back()));
    }
    const SearchEntries list(std::move(shared), SearchEntries::LaidOut::yes);
    ASSERT_NE(list.layout(), nullptr);
    const Date now = Date::fromUnix(t);
    for (const char* text : {"wa0", "wa5", "wa9", "wa"}) {
        SCOPED_TRACE(text);
        const SearchQuery q = query(QString::fromUtf8(text));
        // A cap above the list's length keeps every match as a row, so a wrongly accepted row
        // anywhere in the list shows in the comparison.
        const SearchResults laid = SearchResults::run(q, list, now, berlin, 20000);
        EXPECT_EQ(laid, SearchResults::run(q, plain, now, berlin, 20000));
        // The two-letter query "wa" starts every title and must give 9000. Checking the count as
        // well guards against both searches being wrong in the same way.
        EXPECT_EQ(laid.total, std::string_view(text).size() == 2 ? 9000 : 900);
    }
}
