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

template <>
inline constexpr auto rawStrings<SearchSource> =
    std::to_array<RawString<SearchSource>>({{SearchSource::terminal, u"terminal"},
                                            {SearchSource::vsCode, u"vsCode"},
                                            {SearchSource::agentSDK, u"agentSDK"},
                                            {SearchSource::t3Code, u"t3Code"},
                                            {SearchSource::codeLocal, u"codeLocal"},
                                            {SearchSource::codeTab, u"codeTab"},
                                            {SearchSource::cowork, u"cowork"},
                                            {SearchSource::design, u"design"},
                                            {SearchSource::chat, u"chat"}});

namespace SearchSources {

inline constexpr auto allCases = casesOf<SearchSource>();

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
