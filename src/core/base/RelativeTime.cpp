/*
 * Words the gap between two moments through ICU's relative date formatter. Both public functions
 * only choose and build a formatter, for the caller's locale or for short English, and hand it to
 * one shared helper that picks the unit and the count. An ICU failure on either path comes back as
 * an empty string.
 */
#include "core/base/RelativeTime.h"

#include <cmath>
#include <memory>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

namespace purrlot::RelativeTime {

namespace {

// Counted in the largest unit that fits once; a month counts 30 days and a year 365.
QString counted(const icu::RelativeDateTimeFormatter& formatter, Date when, Date now)
{
    const double elapsed = now - when;
    // The size alone chooses the unit; the direction is read from `elapsed` again below. A gap
    // that is not finite counts as 0 seconds.
    const double seconds = std::isfinite(elapsed) ? std::abs(elapsed) : 0;
    struct Unit {
        double length;
        URelativeDateTimeUnit unit;
    };
    // Longest first, since the loop stops at the first unit that fits.
    static constexpr Unit units[] = {
        {365 * 86400.0, UDAT_REL_UNIT_YEAR}, {30 * 86400.0, UDAT_REL_UNIT_MONTH},
        {7 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
        {3600.0, UDAT_REL_UNIT_HOUR},        {60.0, UDAT_REL_UNIT_MINUTE},
    };
    double count = std::trunc(seconds);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Unit& u : units) {
        if (seconds >= u.length) {
            // Rounded down: 13 days are 1123200 s, 1.86 weeks, so 1 week.
            count = std::trunc(seconds / u.length);
            unit = u.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString text;
    // ICU takes a negative offset as the past, a positive one as the future.
    formatter.formatNumeric(elapsed < 0 ? count : -count, unit, text, status);
    if (U_FAILURE(status))
        return QString();
    // Copies the characters, as `text` ends with this call.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

QString words(Date when, Date now, const QLocale& locale)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.name().toUtf8().constData()),
                                                   nullptr, UDAT_STYLE_LONG,
                                                   UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return QString();
    return counted(formatter, when, now);
}

QString shortEnglish(Date when, Date now)
{
    // Built once per thread: a formatter costs far more than the text it makes.
    static thread_local std::unique_ptr<icu::RelativeDateTimeFormatter> formatter;
    if (!formatter) {
        UErrorCode status = U_ZERO_ERROR;
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale::getEnglish(), nullptr, UDAT_STYLE_SHORT, UDISPCTX_CAPITALIZATION_NONE,
            status);
        if (U_FAILURE(status)) {
            // Left set, the failed formatter would pass the check above on the next call; cleared,
            // it is built anew.
            formatter.reset();
            return QString();
        }
    }
    return counted(*formatter, when, now);
}

} // namespace purrlot::RelativeTime
