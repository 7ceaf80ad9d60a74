#pragma once

#include "core/base/Date.h"
#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

class Settings;

// How far back a search looks by last activity, in menu order. A month is a fixed 30 days.
enum class SearchTimeRange { any, day, threeDays, week, month };

template <>
inline constexpr auto rawStrings<SearchTimeRange> =
    std::to_array<RawString<SearchTimeRange>>({{SearchTimeRange::any, u"any"},
                                               {SearchTimeRange::day, u"day"},
                                               {SearchTimeRange::threeDays, u"threeDays"},
                                               {SearchTimeRange::week, u"week"},
                                               {SearchTimeRange::month, u"month"}});

namespace SearchTimeRanges {

inline constexpr auto allCases = casesOf<SearchTimeRange>();

inline constexpr const char* key = "search.time";

QString label(SearchTimeRange range);
// Seconds; none for `any`.
std::optional<double> interval(SearchTimeRange range);
std::optional<QString> inWords(SearchTimeRange range);

// `any` admits every date; the others a date at or after `now` minus the interval.
bool admits(SearchTimeRange range, Date date, Date now);

// The stored range; a missing, non-string or unknown value reads as `any`.
SearchTimeRange saved(const Settings& settings);
void save(SearchTimeRange range, Settings& settings);

} // namespace SearchTimeRanges

} // namespace purrlot
