/*
 * Checks the small vocabularies search is built from: where a session came from, which sources and
 * times a filter admits, how filter choices are saved, and which mark a row carries. Time limits
 * are tried on both sides of the boundary, and names are matched by exact case. The settings test
 * goes through real files in a temporary home, first reading hand-written JSON and then checking
 * what saving left on disk.
 */
#include "core/base/Settings.h"
#include "core/search/SearchIncludeHidden.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchSource.h"
#include "core/search/SearchSourceFilter.h"
#include "core/search/SearchTimeRange.h"
#include "support/TempHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Keeps null and "" apart: null becomes nullopt, an empty string a present but empty QString. The
// table needs both, since only a missing entrypoint lets the host decide.
std::optional<QString> opt(const char* text)
{
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

} // namespace

// The provider is looked at first, then the entrypoint, then the host. For claude-code a present
// entrypoint wins even when unknown, so "something" under a T3 Code host gives terminal; without
// one, the vsCode, desktop and t3Code hosts each give their own source and the others terminal.
// Matching is by exact case, so "SDK-PY" does not count as an SDK entrypoint.
TEST(SearchSource, OfProviderEntrypointAndHost)
{
    using H = SessionHost;
    using S = SearchSource;
    struct Row {
        const char* provider;
        const char* entrypoint;
        H host;
        S source;
    } rows[] = {
        {"claude-code-remote", "cli", H::terminal, S::codeTab},
        {"claude-cowork", nullptr, H::desktop, S::cowork},
        {"claude-design", nullptr, H::other, S::design},
        {"claude-chat", nullptr, H::terminal, S::chat},
        {"claude-code", "claude-vscode", H::terminal, S::vsCode},
        {"claude-code", "claude-desktop", H::terminal, S::codeLocal},
        {"claude-code", "cli", H::vsCode, S::terminal},
        {"claude-code", "t3-code", H::terminal, S::t3Code},
        {"claude-code", "sdk-py", H::terminal, S::agentSDK},
        {"claude-code", "sdk", H::terminal, S::agentSDK},
        {"claude-code", "SDK-PY", H::vsCode, S::terminal},
        {"claude-code", "", H::desktop, S::terminal}, // present though empty
        {"claude-code", "something", H::t3Code, S::terminal},
        {"claude-code", nullptr, H::vsCode, S::vsCode},
        {"claude-code", nullptr, H::desktop, S::codeLocal},
        {"claude-code", nullptr, H::terminal, S::terminal},
        {"claude-code", nullptr, H::t3Code, S::t3Code},
        {"claude-code", nullptr, H::other, S::terminal},
        {"demo", nullptr, H::desktop, S::chat},
        {"demo", "claude-vscode", H::other, S::terminal}, // entrypoints count for Claude Code only
        {"demo", nullptr, H::vsCode, S::vsCode},
        {"Claude-Code", nullptr, H::desktop, S::chat},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SearchSources::of(QString::fromUtf8(row.provider), opt(row.entrypoint), row.host),
                  row.source)
            << row.provider << " " << (row.entrypoint ? row.entrypoint : "(none)");
    }
}

TEST(SearchSource, Table)
{
    // Both read "Code", so the label cannot tell them apart; the provider ID below can.
    EXPECT_EQ(SearchSources::label(SearchSource::codeLocal), "Code");
    EXPECT_EQ(SearchSources::label(SearchSource::codeTab), "Code");
    EXPECT_EQ(SearchSources::symbol(SearchSource::agentSDK),
              SearchSources::symbol(SearchSource::terminal));
    EXPECT_EQ(SearchSources::providerID(SearchSource::codeLocal), "claude-code");
    EXPECT_EQ(SearchSources::providerID(SearchSource::codeTab), "claude-code-remote");
    int claudeCode = 0;
    for (SearchSource source : SearchSources::allCases) {
        EXPECT_EQ(fromString<SearchSource>(toString(source)), source);
        claudeCode += SearchSources::isClaudeCode(source) ? 1 : 0;
    }
    // Five is also the number of different sources the claude-code rows above yield: terminal,
    // vsCode, codeLocal, t3Code and agentSDK.
    EXPECT_EQ(claudeCode, 5);
    EXPECT_EQ(fromString<SearchSource>(u"Terminal"), std::nullopt);
}

TEST(SearchSourceFilter, AdmitsAndAvailability)
{
    using F = SearchSourceFilter;
    // codeLocal belongs to the claudeApp and code filters and not to claudeCode, although its
    // provider is claude-code, so the provider alone does not tell which filter admits a source.
    EXPECT_TRUE(SearchSourceFilters::admits(F::claudeApp, SearchSource::codeLocal));
    EXPECT_TRUE(SearchSourceFilters::admits(F::code, SearchSource::codeLocal));
    EXPECT_FALSE(SearchSourceFilters::admits(F::claudeCode, SearchSource::codeLocal));
    EXPECT_TRUE(SearchSourceFilters::admits(F::claudeCode, SearchSource::t3Code));
    EXPECT_FALSE(SearchSourceFilters::admits(F::chats, SearchSource::design));
    for (SearchSource source : SearchSources::allCases)
        EXPECT_TRUE(SearchSourceFilters::admits(F::all, source));

    // Availability goes by the providers present. claude-code alone is enough for claudeApp and
    // code, as codeLocal has that provider; an unknown one such as demo does not even make all
    // available.
    const QSet<QString> onlyCode = {QStringLiteral("claude-code")};
    EXPECT_TRUE(SearchSourceFilters::isAvailable(F::claudeApp, onlyCode));
    EXPECT_TRUE(SearchSourceFilters::isAvailable(F::code, onlyCode));
    EXPECT_FALSE(SearchSourceFilters::isAvailable(F::cowork, onlyCode));
    EXPECT_TRUE(SearchSourceFilters::isAvailable(F::all, {QStringLiteral("claude-chat")}));
    EXPECT_FALSE(SearchSourceFilters::isAvailable(F::all, {QStringLiteral("demo")}));

    // The flag adds one entry, t3Code at index 5, taking the list from 10 to 11. The size is
    // asserted first because with[5] would read out of bounds on a much shorter list.
    const std::vector<F> without = SearchSourceFilters::offered(false);
    const std::vector<F> with = SearchSourceFilters::offered(true);
    EXPECT_EQ(without.size(), 10u);
    ASSERT_EQ(with.size(), 11u);
    EXPECT_EQ(with[5], F::t3Code);
    EXPECT_EQ(std::find(without.begin(), without.end(), F::t3Code), without.end());

    EXPECT_EQ(SearchSourceFilters::inWords(F::all), std::nullopt);
    EXPECT_EQ(SearchSourceFilters::inWords(F::chats), QStringLiteral("your chats"));
    EXPECT_EQ(SearchSourceFilters::inWords(F::terminal), QStringLiteral("Terminal"));
    EXPECT_EQ(SearchSourceFilters::shortcut(F::claudeApp), QStringLiteral("3"));
    EXPECT_EQ(SearchSourceFilters::shortcut(F::code), std::nullopt);
    EXPECT_EQ(SearchSourceFilters::indentation(F::code), 1);
}

// The far edge is included: 86400 seconds back is within a day, 86401 is not. A month is a flat 30
// days, or 2592000 seconds, and a date slightly in the future passes.
TEST(SearchTimeRange, AdmitsFromTheBoundary)
{
    const Date now{800000000};
    EXPECT_TRUE(SearchTimeRanges::admits(SearchTimeRange::day, now - 86400, now));
    EXPECT_FALSE(SearchTimeRanges::admits(SearchTimeRange::day, now - 86401, now));
    EXPECT_TRUE(SearchTimeRanges::admits(SearchTimeRange::day, now + 100, now));
    EXPECT_TRUE(SearchTimeRanges::admits(SearchTimeRange::month, now - 30 * 86400, now));
    EXPECT_FALSE(SearchTimeRanges::admits(SearchTimeRange::month, now - 30 * 86400 - 1, now));
    EXPECT_TRUE(SearchTimeRanges::admits(SearchTimeRange::any, Date::distantPast(), now));
}

TEST(SearchSettings, SavedFiltersAndTheHiddenSwitch)
{
    // Each value must have the exact type and case: "ClaudeCode", the string "true" and the number
    // 1 are not accepted and give the defaults all, any and false, just as missing keys do.
    struct Row {
        const char* json;
        SearchSourceFilter source;
        SearchTimeRange time;
        bool includeHidden;
    } rows[] = {
        {R"({"search.source": "claudeCode", "search.time": "week", "search.includeHidden": true})",
         SearchSourceFilter::claudeCode, SearchTimeRange::week, true},
        {R"({"search.source": "ClaudeCode", "search.time": "Week", "search.includeHidden": "true"})",
         SearchSourceFilter::all, SearchTimeRange::any, false},
        {R"({"search.source": 2, "search.time": 86400, "search.includeHidden": 1})",
         SearchSourceFilter::all, SearchTimeRange::any, false},
        {R"({})", SearchSourceFilter::all, SearchTimeRange::any, false},
    };
    for (const Row& row : rows) {
        // A fresh home for each row keeps one row's settings file from reaching the next.
        test::TempHome home;
        Settings settings(home.write(QStringLiteral(".config/Purrlot/settings.json"), row.json));
        EXPECT_EQ(SearchSourceFilters::saved(settings), row.source) << row.json;
        EXPECT_EQ(SearchTimeRanges::saved(settings), row.time) << row.json;
        EXPECT_EQ(SearchIncludeHidden::isOn(settings), row.includeHidden) << row.json;
    }

    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "{}");
    {
        // The inner scope ends this Settings before the file is read back, and sync() is asserted
        // because the checks below mean nothing if the write failed.
        Settings settings(file);
        SearchSourceFilters::save(SearchSourceFilter::chats, settings);
        SearchTimeRanges::save(SearchTimeRange::threeDays, settings);
        SearchIncludeHidden::set(true, settings);
        ASSERT_TRUE(settings.sync());
    }
    // Reading the raw JSON pins the key names and stored spellings, which saving and loading
    // through Settings could change together unnoticed.
    const QJsonObject stored = QJsonDocument::fromJson(home.read(file)).object();
    EXPECT_EQ(stored.value(QStringLiteral("search.source")).toString(), "chats");
    EXPECT_EQ(stored.value(QStringLiteral("search.time")).toString(), "threeDays");
    EXPECT_EQ(stored.value(QStringLiteral("search.includeHidden")), QJsonValue(true));
}

TEST(SearchMark, OnAndOffTheBoard)
{
    EXPECT_EQ(SearchMarks::of(TriageState::blocked), SearchMark::needsYou);
    EXPECT_EQ(SearchMarks::of(TriageState::done), SearchMark::ready);
    EXPECT_EQ(SearchMarks::of(TriageState::working), SearchMark::working);
    EXPECT_EQ(SearchMarks::of(TriageState::recent), SearchMark::idle);
    EXPECT_EQ(SearchMarks::of(TriageState::stale), SearchMark::quiet);

    const Date now{1000000};
    // The true flag gives quiet even one second after the last activity. With false the hour is
    // inclusive: 3600 seconds gives idle, 3601 quiet, and a future date idle.
    EXPECT_EQ(SearchMarks::offBoard(now - 1, true, now), SearchMark::quiet);
    EXPECT_EQ(SearchMarks::offBoard(now - 3600, false, now), SearchMark::idle);
    EXPECT_EQ(SearchMarks::offBoard(now - 3601, false, now), SearchMark::quiet);
    EXPECT_EQ(SearchMarks::offBoard(now + 500, false, now), SearchMark::idle);

    // quiet is captioned "idle" although idle is a mark of its own, so a mark should not be read
    // off its caption; toString gives the mark's own name.
    EXPECT_EQ(SearchMarks::caption(SearchMark::quiet), "idle");
    EXPECT_EQ(SearchMarks::caption(SearchMark::needsYou), "needs you");
    EXPECT_EQ(toString(SearchMark::needsYou), "needsYou");
}
