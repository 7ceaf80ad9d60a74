/*
 * Builds the wording of the search panel: fixed phrases, the messages for an empty result, row
 * details, spoken labels and dates. A date takes one path: formatted() gets an ICU formatter from
 * formatter(), sets the time zone on it and turns its output into a QString, or writes the ISO
 * form when there is no formatter. dayAndMonth() chooses between the forms with and without the
 * year, and age(), started() and, through started(), detail() build on it. The state kept here
 * between calls is the per-thread formatter cache, which prepareDates() can fill ahead of time;
 * the texts come out the same without that call.
 */
#include "core/search/SearchCopy.h"

#include "core/base/KeyNames.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchMark.h"
#include "core/search/SearchQuery.h"
#include "core/search/SearchSource.h"
#include "core/session/SessionLabel.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <memory>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace purrlot::SearchCopy {

namespace {

// In seconds, 7 × 86400, the unit in which age() takes the difference of two dates.
constexpr double week = 604800;

// Absent, empty and whitespace-only texts all count as blank.
bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// Both sides hold UTF-16, so the units are copied as they are. The length is passed because ICU's
// buffer need not end in a zero.
QString fromICU(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QLocale& locale)
{
    // Qt's "C" locale has no ICU name; ICU's fixed English one is the nearest.
    const QByteArray name = locale.language() == QLocale::C ? QByteArrayLiteral("en_US_POSIX")
                                                            : locale.name().toLatin1();
    icu::Locale out(name.constData());
    UErrorCode status = U_ZERO_ERROR;
    // Some locales default to another calendar, such as the Buddhist one for Thailand. Fixing the
    // Gregorian one keeps a printed year in step with yearOf(), which counts Gregorian years.
    out.setKeywordValue("calendar", "gregorian", status);
    return out;
}

// The date skeletons the texts here use: a day and month without the year and with it, the
// full weekday, date and time, and the time alone.
constexpr const char16_t* dayMonth = u"dMMM";
constexpr const char16_t* dayMonthYear = u"yMMMd";
// The "j" stands for the hour in the locale's own cycle, 12 or 24 hours. A skeleton only names the
// fields; their order and punctuation come from the pattern ICU finds for the locale.
constexpr const char16_t* weekdayDateTime = u"EEEEdMMMMjmm";
constexpr const char16_t* timeOfDay = u"jmm";

// One formatter per thread, locale and skeleton: finding the locale's pattern loads its data.
icu::SimpleDateFormat* formatter(const QLocale& locale, const char16_t* skeleton)
{
    // Being per thread, the cache needs no lock, and neither does the time zone that formatted()
    // changes on a cached formatter. The cache owns the formatters and drops none, so a returned
    // pointer holds until its thread ends.
    static thread_local QHash<QString, std::shared_ptr<icu::SimpleDateFormat>> made;
    const QString key = locale.name() + u'|' + QStringView(skeleton).toString();
    if (const auto it = made.constFind(key); it != made.constEnd())
        return it->get();
    const icu::Locale where = icuLocale(locale);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    std::shared_ptr<icu::SimpleDateFormat> format;
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(
            icu::UnicodeString(reinterpret_cast<const UChar*>(skeleton)), status);
        if (U_SUCCESS(status)) {
            format = std::make_shared<icu::SimpleDateFormat>(pattern, where, status);
            // The constructor reports failure through the status and still leaves an object
            // behind, which must not be used.
            if (U_FAILURE(status))
                format.reset();
        }
    }
    // A failure is stored too, as a null: later calls for the same key return null at once instead
    // of loading the data again.
    made.insert(key, format);
    return format.get();
}

QString formatted(Date date, const QLocale& locale, const QTimeZone& zone, const char16_t* skeleton)
{
    icu::SimpleDateFormat* format = formatter(locale, skeleton);
    if (!format) // no locale data: the ISO form says the same
        return QDateTime::fromMSecsSinceEpoch(qint64(date.toUnix() * 1000), zone)
            .toString(Qt::ISODate);
    // An invalid zone has no ID to give ICU, so UTC stands in for it.
    const QByteArray zoneID = zone.isValid() ? zone.id() : QByteArrayLiteral("UTC");
    std::unique_ptr<icu::TimeZone> icuZone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID.constData())));
    // Set on every call, since the cache key leaves the zone out and the last caller may have used
    // another one.
    format->setTimeZone(*icuZone);
    icu::UnicodeString out;
    format->format(UDate(date.toUnix() * 1000), out);
    return fromICU(out);
}

// The year depends on the zone: 23:30 UTC on 31 December already lies in the next year at UTC+1.
int yearOf(Date date, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date.toUnix() * 1000), zone).date().year();
}

// The day and abbreviated month, with the year only when it is not the present one.
QString dayAndMonth(Date date, Date now, const QTimeZone& zone, const QLocale& locale)
{
    return formatted(date, locale, zone,
                     yearOf(date, zone) == yearOf(now, zone) ? dayMonth : dayMonthYear);
}

} // namespace

QString placeholder()
{
    return QStringLiteral("Name, folder or something you asked");
}
QString reading()
{
    return QStringLiteral("Reading your Claude Code history…");
}
QString copied()
{
    return QStringLiteral("Copied");
}
QString folderGone()
{
    return QStringLiteral("Its folder has gone, so we can't resume it here.");
}
QString possiblyLive()
{
    return QStringLiteral("It was busy a moment ago, so we won't start a second copy yet.");
}
QString noClaudeApp()
{
    return KeyNames::forDesktop(u"We couldn't open this one. The Claude app isn't on this Mac.");
}
QString noT3Code()
{
    return KeyNames::forDesktop(u"T3 Code isn't on this Mac, so we can't open this one.");
}
QString includeHidden()
{
    return QStringLiteral("Include Hidden Sessions");
}
QString scheduled()
{
    return QStringLiteral("Scheduled");
}
QString nothingYetTitle()
{
    return QStringLiteral("No Sessions Yet");
}
QString nothingYet()
{
    return KeyNames::forDesktop(u"When you've used Claude Code or the Claude app on this Mac, "
                                u"your sessions will show up here.");
}
QString searchEverything()
{
    return QStringLiteral("Search everything");
}

QString noResultsTitle(QStringView query)
{
    const QStringView trimmed = query.trimmed();
    // A query of spaces alone gets the plain title rather than an empty pair of quotes.
    if (trimmed.isEmpty())
        return QStringLiteral("No Results");
    return QStringLiteral("No Results for “") + trimmed.toString() + u'”';
}

QString noResults(SearchSourceFilter source, SearchTimeRange time, int hidden)
{
    const std::optional<QString> from = SearchSourceFilters::inWords(source);
    const std::optional<QString> in = SearchTimeRanges::inWords(time);
    QString sentence;
    if (from && in)
        sentence = QStringLiteral("Nothing from ") + *from + QStringLiteral(" in ") + *in +
                   QStringLiteral(" matches.");
    else if (from)
        sentence = QStringLiteral("Nothing from ") + *from + QStringLiteral(" matches.");
    else if (in)
        sentence = QStringLiteral("Nothing in ") + *in + QStringLiteral(" matches.");
    else
        sentence = KeyNames::forDesktop(
            u"Try another word. We look through names, folders and what you asked, as far back "
            u"as Claude keeps sessions on this Mac: about a month for Claude Code.");
    // A count of zero or less adds nothing. With 3, the text gains " 3 hidden session matches" in
    // its plural form, after whichever sentence was chosen above.
    if (hidden == 1)
        sentence += KeyNames::forDesktop(u" 1 hidden session matches too. ⇧⌘. shows it.");
    else if (hidden > 1)
        sentence += u' ' + QString::number(hidden) +
                    KeyNames::forDesktop(u" hidden sessions match too. ⇧⌘. shows them.");
    return sentence;
}

QString accessibilityLabel(const SearchEntry& entry, const QString& lastActive)
{
    // The title is dereferenced unchecked, so the entry must have one. The order here is the order
    // spoken; "scheduled" takes the place of the folder.
    QStringList parts{*entry.title, SearchSources::label(entry.source)};
    if (entry.isScheduled)
        parts << QStringLiteral("scheduled");
    else if (const std::optional<QString> folder = entry.folderName())
        parts << *folder;
    parts << QStringLiteral("last active ") + lastActive;
    parts << SearchMarks::caption(entry.mark);
    if (entry.isHidden)
        parts << QStringLiteral("hidden");
    return parts.join(QStringLiteral(", "));
}

QString age(Date date, Date now, const QTimeZone& zone, const QLocale& locale)
{
    const double seconds = now - date;
    // A date ahead of now gives a negative difference, which is raised to 0. At 604799 seconds the
    // text is still a duration; at exactly 604800 it becomes a date.
    if (seconds < week)
        return shortDuration(std::max(seconds, 0.0));
    return dayAndMonth(date, now, zone, locale);
}

QString lastActive(Date date, const QLocale& locale, const QTimeZone& zone)
{
    return QStringLiteral("Last active ") + formatted(date, locale, zone, weekdayDateTime);
}

void prepareDates(const QLocale& locale)
{
    // The pointers are ignored, as the call matters for filling this thread's cache. A skeleton
    // missing from this list would still work, but load at its first use.
    for (const char16_t* skeleton : {dayMonth, dayMonthYear, weekdayDateTime, timeOfDay})
        formatter(locale, skeleton);
}

QString folderTooltip(const QString& path, const QString& home)
{
    if (path == home)
        return QStringLiteral("~");
    // The slash must follow directly, so that with home "/home/a" the path "/home/a/x" becomes
    // "~/x" while "/home/ab" stays whole.
    if (path.startsWith(home) && path.size() > home.size() && path[home.size()] == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

QString started(Date date, Date now, const QTimeZone& zone, const QLocale& locale)
{
    return dayAndMonth(date, now, zone, locale) + QStringLiteral(" at ") +
           formatted(date, locale, zone, timeOfDay);
}

QString detail(const SearchEntry& entry, const SearchQuery& query, Date now, const QTimeZone& zone,
               const QLocale& locale)
{
    const std::optional<QString> snippet = entry.snippet(query);
    // The slots fix the order of the parts; blank ones are dropped only when joining, so no
    // separator is doubled or left dangling.
    std::optional<QString> parts[3];
    if (entry.isScheduled) {
        parts[0] = scheduled();
        // A scheduled session shows its start whatever showsStart says, and never its folder or
        // branch.
        parts[1] = started(entry.startedAt(), now, zone, locale);
        parts[2] = snippet;
    } else {
        parts[0] = entry.folderName();
        // The branch fills in only for a blank snippet: folder "app", no snippet and branch "main"
        // give "app · main".
        parts[1] = isBlank(snippet) ? entry.branch().get() : snippet;
        if (entry.showsStart)
            parts[2] = started(entry.startedAt(), now, zone, locale);
    }
    QStringList kept;
    for (const std::optional<QString>& part : parts) {
        if (!isBlank(part))
            kept << *part;
    }
    return kept.join(QStringLiteral(" · "));
}

} // namespace purrlot::SearchCopy
