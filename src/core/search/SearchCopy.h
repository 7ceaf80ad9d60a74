#pragma once

#include "core/base/Date.h"
#include "core/search/SearchSourceFilter.h"
#include "core/search/SearchTimeRange.h"

#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTimeZone>

namespace purrlot {

struct SearchEntry;
struct SearchQuery;

// Every text of the search panel that does not depend on its layout, so that the panel, its
// decisions and the session actions say the same thing. Texts written for the Mac read in this
// desktop's words.
namespace SearchCopy {

QString placeholder();
QString reading();
QString copied();
QString folderGone();
QString possiblyLive();
QString noClaudeApp();
QString noT3Code();
QString includeHidden();
QString scheduled();
QString nothingYetTitle();
QString nothingYet();
QString searchEverything();

// "No Results" or "No Results for “<query>”", the query trimmed.
QString noResultsTitle(QStringView query);

// The sentence under that title: what the filters narrowed the search to, and how many hidden
// sessions match as well.
QString noResults(SearchSourceFilter source, SearchTimeRange time, int hidden);

// A row's spoken label; `lastActive` tells when the session was last active.
QString accessibilityLabel(const SearchEntry& entry, const QString& lastActive);

// The short age at the right of a row: a compact duration within a week, else the day and month
// (with the year when it is not the present one) in the zone and locale given.
QString age(Date date, Date now, const QTimeZone& zone, const QLocale& locale);

// The tooltip of a row's age: "Last active " and the full weekday, date and time.
QString lastActive(Date date, const QLocale& locale,
                   const QTimeZone& zone = QTimeZone::systemTimeZone());

// Loads the date formats of `locale` that the texts here use, on the calling thread (each
// thread keeps its own), so that the first rows drawn need not wait for the locale's data.
void prepareDates(const QLocale& locale);

// The folder with the home folder written "~".
QString folderTooltip(const QString& path, const QString& home);

// The start time in a row's second line: the day and month (and year when it is not the
// present one), " at " and the time.
QString started(Date date, Date now, const QTimeZone& zone, const QLocale& locale);

// A row's second line: the folder name, a prompt snippet or else the branch, and the start
// time when the search shows it; "Scheduled", the start and the snippet for a scheduled
// session. Blank parts are left out; empty when nothing is left.
QString detail(const SearchEntry& entry, const SearchQuery& query, Date now, const QTimeZone& zone,
               const QLocale& locale);

} // namespace SearchCopy

} // namespace purrlot
