#pragma once

#include "core/base/Date.h"
#include "core/report/Tagger.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <map>

namespace purrlot::DiagnosticReport {

// What the report's sections write into: its lines, its tags and the tally of where each
// source's records went. One per report.
struct Writer {
    Date now;
    Tagger tagger;
    QStringList lines;
    // source (provider id) → verdict → count
    std::map<QString, std::map<QString, int>> tally;

    // An empty line, then "== " and the title.
    void section(const QString& title);
    // One more record of `source` with this verdict; every "merged…" verdict counts as
    // "merged with its pair".
    void count(const QString& verdict, const QString& source);

    // How long before `now`: "42s", "5m", "3h", "2d", "future", or "—" without a date.
    QString age(OptionalDate date) const;
    // The age of a file's modification time; "—" when it cannot be read.
    QString age(const QString& file) const;
};

// "1 entry", "2 entries", "0 entries": the count and the word its number takes.
QString counted(qint64 count, QStringView one, QStringView many);

} // namespace purrlot::DiagnosticReport
