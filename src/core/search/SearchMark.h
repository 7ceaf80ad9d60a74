#pragma once

#include "core/base/Date.h"
#include "core/base/EnumStrings.h"
#include "core/session/TriageState.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// The status dot of a search row.
enum class SearchMark { needsYou, ready, working, idle, quiet };

QString toString(SearchMark mark);
template <> std::optional<SearchMark> fromString<SearchMark>(QStringView text);

namespace SearchMarks {

inline constexpr std::array<SearchMark, 5> allCases = {SearchMark::needsYou, SearchMark::ready,
                                                       SearchMark::working, SearchMark::idle,
                                                       SearchMark::quiet};

// The mark of a session on the board, one to one with its triage state.
SearchMark of(TriageState state);

// The mark of a session without a tile: ended sessions are quiet; others are idle when
// active within the last hour (or in the future), quiet when longer ago.
SearchMark offBoard(Date lastActive, bool ended, Date now);

// The spoken caption; idle and quiet share "idle".
QString caption(SearchMark mark);

} // namespace SearchMarks

} // namespace purrlot
