#pragma once

#include "core/base/Date.h"
#include "core/base/EnumStrings.h"

#include <QString>
#include <QTimeZone>
#include <array>
#include <optional>

namespace purrlot {

// The day header a result row stands under, newest first.
enum class SearchSection { today, yesterday, week, month, older };

QString toString(SearchSection section);
template <> std::optional<SearchSection> fromString<SearchSection>(QStringView text);

namespace SearchSections {

inline constexpr std::array<SearchSection, 5> allCases = {
    SearchSection::today, SearchSection::yesterday, SearchSection::week, SearchSection::month,
    SearchSection::older};

QString title(SearchSection section);

// Where the sections begin for one present time: the start of today and of the calendar days
// 1, 7 and 30 before it in the given zone, so a daylight-saving change moves no boundary
// off midnight. Made once per search.
struct Boundaries {
    Date today;
    Date yesterday;
    Date week;
    Date month;

    Boundaries(Date now, const QTimeZone& zone);
    SearchSection of(Date date) const;
};

// The section of a date; a date in the future is today.
SearchSection of(Date date, Date now, const QTimeZone& zone);

} // namespace SearchSections

} // namespace purrlot
