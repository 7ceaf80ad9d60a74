/*
 * Turns a time range into menu text, sentence text, a length in seconds and a verdict on a date,
 * and keeps the choice in the settings. The verdict is worked out from the seconds, while the
 * texts spell out the same lengths by hand, so a changed length has to be changed in all three
 * switches.
 */
#include "core/search/SearchTimeRange.h"

#include "core/base/Settings.h"

namespace purrlot {

namespace SearchTimeRanges {

QString label(SearchTimeRange range)
{
    switch (range) {
    case SearchTimeRange::any:
        return QStringLiteral("Any time");
    case SearchTimeRange::day:
        return QStringLiteral("24 hours");
    case SearchTimeRange::threeDays:
        return QStringLiteral("3 days");
    case SearchTimeRange::week:
        return QStringLiteral("A week");
    case SearchTimeRange::month:
        // Leaves the switch for the return below it, so a value without a case of its own would
        // also read as a month.
        break;
    }
    return QStringLiteral("A month");
}

std::optional<double> interval(SearchTimeRange range)
{
    switch (range) {
    case SearchTimeRange::any:
        return std::nullopt;
    case SearchTimeRange::day:
        return 86400;
    case SearchTimeRange::threeDays:
        return 259200;
    case SearchTimeRange::week:
        return 604800;
    case SearchTimeRange::month:
        break;
    }
    return 2592000;
}

std::optional<QString> inWords(SearchTimeRange range)
{
    switch (range) {
    case SearchTimeRange::any:
        return std::nullopt;
    case SearchTimeRange::day:
        return QStringLiteral("the last 24 hours");
    case SearchTimeRange::threeDays:
        return QStringLiteral("the last 3 days");
    case SearchTimeRange::week:
        return QStringLiteral("the last week");
    case SearchTimeRange::month:
        break;
    }
    return QStringLiteral("the last month");
}

bool admits(SearchTimeRange range, Date date, Date now)
{
    // With `day` and a `now` of 1,000,000 the limit is 913,600: a date of exactly 913,600 passes,
    // 913,599 does not, and a date later than `now` passes too.
    const std::optional<double> seconds = interval(range);
    return !seconds || date >= now - *seconds;
}

namespace {

// Loading and saving share this one setting, so they cannot drift apart in key or default.
const Setting<SearchTimeRange> setting{key, SearchTimeRange::any,
                                       Settings::readRawString<SearchTimeRange>};

} // namespace

SearchTimeRange saved(const Settings& settings)
{
    return settings.get(setting);
}

void save(SearchTimeRange range, Settings& settings)
{
    settings.set(setting, range);
}

} // namespace SearchTimeRanges

} // namespace purrlot
