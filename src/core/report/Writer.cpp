#include "core/report/Writer.h"

#include <QDateTime>
#include <QFileInfo>
#include <cmath>

namespace purrlot::DiagnosticReport {

void Writer::section(const QString& title)
{
    lines.append(QString());
    lines.append(QStringLiteral("== ") + title);
}

void Writer::count(const QString& verdict, const QString& source)
{
    const QString counted =
        verdict.startsWith(u"merged") ? QStringLiteral("merged with its pair") : verdict;
    ++tally[source][counted];
}

QString Writer::age(OptionalDate date) const
{
    if (!date || *date <= Date::distantPast())
        return QStringLiteral("—");
    const double seconds = std::trunc(now - *date);
    if (!std::isfinite(seconds))
        return QStringLiteral("—");
    if (seconds < 0)
        return QStringLiteral("future");
    // Beyond any real age; keeps the conversion defined for a broken clock.
    const qint64 whole = qint64(std::min(seconds, 1e15));
    if (whole <= 119)
        return QString::number(whole) + u's';
    if (whole <= 7199)
        return QString::number(whole / 60) + u'm';
    if (whole <= 172799)
        return QString::number(whole / 3600) + u'h';
    return QString::number(whole / 86400) + u'd';
}

QString Writer::age(const QString& file) const
{
    const QDateTime modified = QFileInfo(file).lastModified();
    if (!modified.isValid())
        return age(OptionalDate());
    return age(Date::fromUnixMillis(double(modified.toMSecsSinceEpoch())));
}

QString counted(qint64 count, QStringView one, QStringView many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many).toString();
}

} // namespace purrlot::DiagnosticReport
