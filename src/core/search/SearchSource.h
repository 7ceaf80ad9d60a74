#pragma once

#include "core/base/EnumStrings.h"
#include "core/session/Session.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace purrlot {

// Where a search entry came from; the raw values are the case names.
enum class SearchSource : std::uint8_t {
    terminal,
    vsCode,
    agentSDK,
    t3Code,
    codeLocal,
    codeTab,
    cowork,
    design,
    chat,
};

QString toString(SearchSource source);
template <> std::optional<SearchSource> fromString<SearchSource>(QStringView text);

namespace SearchSources {

inline constexpr std::array<SearchSource, 9> allCases = {
    SearchSource::terminal, SearchSource::vsCode,    SearchSource::agentSDK,
    SearchSource::t3Code,   SearchSource::codeLocal, SearchSource::codeTab,
    SearchSource::cowork,   SearchSource::design,    SearchSource::chat,
};

QString label(SearchSource source);
// The name of the symbol drawn beside a row.
QString symbol(SearchSource source);
// The id of the provider that reports such sessions.
QString providerID(SearchSource source);
bool isClaudeCode(SearchSource source);

// The source of a session by its provider, its entrypoint (when Claude Code reports one)
// and its host. Every comparison is exact and case-sensitive.
SearchSource of(QStringView providerID, const std::optional<QString>& entrypoint, SessionHost host);

} // namespace SearchSources

} // namespace purrlot
