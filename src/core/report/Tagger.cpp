#include "core/report/Tagger.h"

namespace purrlot::DiagnosticReport {

namespace {

QChar letterOf(const QString& identifier)
{
    if (identifier.startsWith(u"cse_"))
        return u'W';
    if (identifier.startsWith(u"cshk_") || identifier.startsWith(u"session_"))
        return u'S';
    if (identifier.startsWith(u"local_"))
        return u'L';
    return u'C';
}

} // namespace

QString Tagger::tag(const QString& identifier)
{
    if (const auto found = tags.constFind(identifier); found != tags.constEnd())
        return *found;
    const QChar letter = letterOf(identifier);
    const int number = ++counts[letter];
    QString made = QString(letter) + QString::number(number);
    tags.insert(identifier, made);
    return made;
}

} // namespace purrlot::DiagnosticReport
