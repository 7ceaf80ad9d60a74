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

QString toString(SearchTimeRange range);
template <> std::optional<SearchTimeRange> fromString<SearchTimeRange>(QStringView text);

namespace SearchTimeRanges {

inline constexpr std::array<SearchTimeRange, 5> allCases = {
    SearchTimeRange::any, SearchTimeRange::day, SearchTimeRange::threeDays, SearchTimeRange::week,
    SearchTimeRange::month};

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
