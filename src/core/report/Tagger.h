#pragma once

#include <QHash>
#include <QString>

namespace purrlot::DiagnosticReport {

// Short tags for identifiers, numbered per letter in the order they are first seen, so that
// one report can tell records apart while the tags mean nothing outside it.
struct Tagger {
    QHash<QString, QString> tags; // identifier → tag
    QHash<QChar, int> counts;     // letter → last number given

    // W for "cse_" ids, S for "cshk_" and "session_", L for "local_", C for anything else;
    // the same identifier always gets the same tag.
    QString tag(const QString& identifier);
};

} // namespace purrlot::DiagnosticReport
