#pragma once

#include "core/base/Date.h"
#include "core/base/EnumStrings.h"
#include "core/session/TriageState.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

namespace purrlot {

// The status dot of a search row.
enum class SearchMark : std::uint8_t { needsYou, ready, working, idle, quiet };

template <>
inline constexpr auto rawStrings<SearchMark> =
    std::to_array<RawString<SearchMark>>({{SearchMark::needsYou, u"needsYou"},
                                          {SearchMark::ready, u"ready"},
                                          {SearchMark::working, u"working"},
                                          {SearchMark::idle, u"idle"},
                                          {SearchMark::quiet, u"quiet"}});

namespace SearchMarks {

inline constexpr auto allCases = casesOf<SearchMark>();

// The mark of a session on the board, one to one with its triage state.
SearchMark of(TriageState state);

// How long a session without a tile stays idle after its last activity, in seconds.
inline constexpr double idleFor = 3600;

// The mark of a session without a tile: ended sessions are quiet; others are idle when
// active within the last hour (or in the future), quiet when longer ago.
SearchMark offBoard(Date lastActive, bool ended, Date now);

// The spoken caption; idle and quiet share "idle".
QString caption(SearchMark mark);

} // namespace SearchMarks

} // namespace purrlot
