/*
 * Sorts dates under day headers by comparing them with four day starts, worked out once from the
 * present time and a zone. The constructor finds the calendar day and steps back whole days from
 * it; a boundary that can't be computed falls back to `today`, which itself falls back to now.
 */
#include "core/search/SearchSection.h"

#include <QDateTime>
#include <cmath>

namespace purrlot {

namespace SearchSections {

QString title(SearchSection section)
{
    switch (section) {
    case SearchSection::today:
        return QStringLiteral("Today");
    case SearchSection::yesterday:
        return QStringLiteral("Yesterday");
    case SearchSection::week:
        return QStringLiteral("Previous 7 Days");
    case SearchSection::month:
        return QStringLiteral("Previous 30 Days");
    case SearchSection::older:
        break;
    }
    return QStringLiteral("Older");
}

namespace {

std::optional<Date> startOfDay(QDate day, const QTimeZone& zone)
{
    if (!day.isValid())
        return std::nullopt;
    const QDateTime start = day.startOfDay(zone);
    if (!start.isValid())
        return std::nullopt;
    return Date::fromUnixMillis(static_cast<double>(start.toMSecsSinceEpoch()));
}

} // namespace

Boundaries::Boundaries(Date now, const QTimeZone& zone)
{
    const double unix = now.toUnix();
    QDate day;
    // Converting NaN or infinity to an integer is undefined, so such a time leaves `day` invalid
    // instead.
    if (std::isfinite(unix)) {
        // Whole seconds are enough to find the day; QDateTime wants milliseconds.
        day = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(unix)), zone).date();
    }
    // Without a day (an impossible present time) every section starts now.
    today = startOfDay(day, zone).value_or(now);
    yesterday = day.isValid() ? startOfDay(day.addDays(-1), zone).value_or(today) : today;
    // For 31 May, yesterday starts on 30 May, week on 24 May and month on 1 May.
    week = day.isValid() ? startOfDay(day.addDays(-7), zone).value_or(today) : today;
    month = day.isValid() ? startOfDay(day.addDays(-30), zone).value_or(today) : today;
}

SearchSection Boundaries::of(Date date) const
{
    // Newest first, since each test relies on the earlier ones having failed. A date exactly on a
    // boundary belongs to the newer section.
    if (date >= today)
        return SearchSection::today;
    if (date >= yesterday)
        return SearchSection::yesterday;
    if (date >= week)
        return SearchSection::week;
    if (date >= month)
        return SearchSection::month;
    return SearchSection::older;
}

SearchSection of(Date date, Date now, const QTimeZone& zone)
{
    return Boundaries(now, zone).of(date);
}

} // namespace SearchSections

} // namespace purrlot
