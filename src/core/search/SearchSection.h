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

template <>
inline constexpr auto rawStrings<SearchSection> =
    std::to_array<RawString<SearchSection>>({{SearchSection::today, u"today"},
                                             {SearchSection::yesterday, u"yesterday"},
                                             {SearchSection::week, u"week"},
                                             {SearchSection::month, u"month"},
                                             {SearchSection::older, u"older"}});

namespace SearchSections {

inline constexpr auto allCases = casesOf<SearchSection>();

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
