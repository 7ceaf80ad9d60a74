/*
 * Defines the source filters of the search: their wording, their place in a two-level list, the
 * sources each one lets through, and the saved choice. The table in `sources` is the centre:
 * `admits` tests a single entry's source against it, and `isAvailable` turns the same list into
 * provider ids to see whether a filter has anything enabled behind it. A change to that table
 * therefore alters both which rows match and which filters count as available.
 */
#include "core/search/SearchSourceFilter.h"

#include "core/base/Settings.h"

#include <algorithm>

namespace purrlot {

namespace SearchSourceFilters {

QString label(SearchSourceFilter filter)
{
    switch (filter) {
    case SearchSourceFilter::all:
        return QStringLiteral("All sources");
    case SearchSourceFilter::claudeCode:
        return QStringLiteral("Claude Code");
    case SearchSourceFilter::terminal:
        return QStringLiteral("Terminal");
    case SearchSourceFilter::vsCode:
        return QStringLiteral("VS Code");
    case SearchSourceFilter::agentSDK:
        return QStringLiteral("Agent SDK");
    case SearchSourceFilter::t3Code:
        return QStringLiteral("T3 Code");
    case SearchSourceFilter::claudeApp:
        return QStringLiteral("Claude app");
    case SearchSourceFilter::code:
        return QStringLiteral("Code");
    case SearchSourceFilter::cowork:
        return QStringLiteral("Cowork");
    case SearchSourceFilter::design:
        return QStringLiteral("Design");
    case SearchSourceFilter::chats:
        break;
    }
    return QStringLiteral("Chats");
}

int indentation(SearchSourceFilter filter)
{
    switch (filter) {
    case SearchSourceFilter::all:
    case SearchSourceFilter::claudeCode:
    case SearchSourceFilter::claudeApp:
        return 0;
    // Every filter but the three broad ones sits one level in, including a newly added one.
    default:
        return 1;
    }
}

std::optional<QString> shortcut(SearchSourceFilter filter)
{
    switch (filter) {
    case SearchSourceFilter::all:
        return QStringLiteral("1");
    case SearchSourceFilter::claudeCode:
        return QStringLiteral("2");
    case SearchSourceFilter::claudeApp:
        return QStringLiteral("3");
    default:
        return std::nullopt;
    }
}

// The lists are built on the first call and live until the program ends, so callers may keep the
// returned reference.
const std::vector<SearchSource>& sources(SearchSourceFilter filter)
{
    using S = SearchSource;
    // Taken from the enum's own case list, whereas the lists below are written by hand: a new
    // source joins `all` through that list but must be added to the others here.
    static const std::vector<S> all(SearchSources::allCases.begin(), SearchSources::allCases.end());
    static const std::vector<S> claudeCode = {S::terminal, S::vsCode, S::agentSDK, S::t3Code};
    static const std::vector<S> terminal = {S::terminal};
    static const std::vector<S> vsCode = {S::vsCode};
    static const std::vector<S> agentSDK = {S::agentSDK};
    static const std::vector<S> t3Code = {S::t3Code};
    // `codeLocal` stands here and not under `claudeCode`, although its provider id is the Claude
    // Code one. The Claude Code filter therefore leaves such rows out.
    static const std::vector<S> claudeApp = {S::codeLocal, S::codeTab, S::cowork, S::design,
                                             S::chat};
    static const std::vector<S> code = {S::codeLocal, S::codeTab};
    static const std::vector<S> cowork = {S::cowork};
    static const std::vector<S> design = {S::design};
    static const std::vector<S> chats = {S::chat};
    switch (filter) {
    case SearchSourceFilter::all:
        return all;
    case SearchSourceFilter::claudeCode:
        return claudeCode;
    case SearchSourceFilter::terminal:
        return terminal;
    case SearchSourceFilter::vsCode:
        return vsCode;
    case SearchSourceFilter::agentSDK:
        return agentSDK;
    case SearchSourceFilter::t3Code:
        return t3Code;
    case SearchSourceFilter::claudeApp:
        return claudeApp;
    case SearchSourceFilter::code:
        return code;
    case SearchSourceFilter::cowork:
        return cowork;
    case SearchSourceFilter::design:
        return design;
    case SearchSourceFilter::chats:
        break;
    }
    return chats;
}

std::optional<QString> inWords(SearchSourceFilter filter)
{
    switch (filter) {
    case SearchSourceFilter::all:
        // No words for `all`, as it narrows nothing; callers must handle the empty optional.
        return std::nullopt;
    case SearchSourceFilter::agentSDK:
        return QStringLiteral("the Agent SDK");
    case SearchSourceFilter::claudeApp:
        return QStringLiteral("the Claude app");
    case SearchSourceFilter::chats:
        return QStringLiteral("your chats");
    default:
        return label(filter);
    }
}

bool admits(SearchSourceFilter filter, SearchSource source)
{
    if (filter == SearchSourceFilter::all)
        return true;
    const std::vector<SearchSource>& admitted = sources(filter);
    return std::find(admitted.begin(), admitted.end(), source) != admitted.end();
}

std::vector<SearchSourceFilter> offered(bool t3Code)
{
    std::vector<SearchSourceFilter> out;
    for (SearchSourceFilter filter : allCases) {
        // Only the T3 Code filter depends on the flag; the others are always offered, in the order
        // of `allCases`.
        if (filter != SearchSourceFilter::t3Code || t3Code)
            out.push_back(filter);
    }
    return out;
}

bool isAvailable(SearchSourceFilter filter, const QSet<QString>& enabledProviders)
{
    // One enabled provider is enough. With only `claude-code` enabled, `claudeApp` and `code` are
    // available through `codeLocal`, while `cowork`, `design` and `chats` are not. An empty set
    // makes every filter unavailable, `all` included.
    for (SearchSource source : sources(filter)) {
        if (enabledProviders.contains(SearchSources::providerID(source)))
            return true;
    }
    return false;
}

namespace {

// Shared by `saved` and `save`, so reading and writing can't drift apart on the key.
const Setting<SearchSourceFilter> setting{key, SearchSourceFilter::all,
                                          Settings::readRawString<SearchSourceFilter>};

} // namespace

SearchSourceFilter saved(const Settings& settings)
{
    return settings.get(setting);
}

void save(SearchSourceFilter filter, Settings& settings)
{
    settings.set(setting, filter);
}

} // namespace SearchSourceFilters

} // namespace purrlot
