#pragma once

#include "core/base/EnumStrings.h"
#include "core/search/SearchSource.h"

#include <QSet>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace purrlot {

class Settings;

// The choices of the source filter, in menu order; the raw values are the case names.
enum class SearchSourceFilter {
    all,
    claudeCode,
    terminal,
    vsCode,
    agentSDK,
    t3Code,
    claudeApp,
    code,
    cowork,
    design,
    chats,
};

template <>
inline constexpr auto rawStrings<SearchSourceFilter> =
    std::to_array<RawString<SearchSourceFilter>>({{SearchSourceFilter::all, u"all"},
                                                  {SearchSourceFilter::claudeCode, u"claudeCode"},
                                                  {SearchSourceFilter::terminal, u"terminal"},
                                                  {SearchSourceFilter::vsCode, u"vsCode"},
                                                  {SearchSourceFilter::agentSDK, u"agentSDK"},
                                                  {SearchSourceFilter::t3Code, u"t3Code"},
                                                  {SearchSourceFilter::claudeApp, u"claudeApp"},
                                                  {SearchSourceFilter::code, u"code"},
                                                  {SearchSourceFilter::cowork, u"cowork"},
                                                  {SearchSourceFilter::design, u"design"},
                                                  {SearchSourceFilter::chats, u"chats"}});

namespace SearchSourceFilters {

inline constexpr auto allCases = casesOf<SearchSourceFilter>();

inline constexpr const char* key = "search.source";

QString label(SearchSourceFilter filter);
// Sub-sources are indented one level under their family in the menu.
int indentation(SearchSourceFilter filter);
// The one-character shortcut used with the command key, when the filter has one.
std::optional<QString> shortcut(SearchSourceFilter filter);
const std::vector<SearchSource>& sources(SearchSourceFilter filter);
// The phrase used inside sentences ("the Claude app"); none for `all`.
std::optional<QString> inWords(SearchSourceFilter filter);

bool admits(SearchSourceFilter filter, SearchSource source);

// The filters the source menu shows: every case, `t3Code` only when T3 Code is here.
std::vector<SearchSourceFilter> offered(bool t3Code);

// True when some admitted source belongs to a provider the user has switched on.
bool isAvailable(SearchSourceFilter filter, const QSet<QString>& enabledProviders);

// The stored filter; a missing value, a non-string or an unknown string reads as `all`.
SearchSourceFilter saved(const Settings& settings);
void save(SearchSourceFilter filter, Settings& settings);

} // namespace SearchSourceFilters

} // namespace purrlot
