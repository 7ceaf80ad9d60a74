#pragma once

#include "core/base/Date.h"
#include "core/report/Facts.h"
#include "core/session/TrackedSession.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

namespace purrlot::DiagnosticReport {

// What became of the records on the program's side, made once per report from the facts:
// the board, the sessions gathered before hiding and triage, the hidden ones, the sources on.
struct Outcomes {
    QHash<QString, TrackedSession> tiles; // by record key
    QSet<QString> gathered;
    QSet<QString> hidden;
    QSet<QString> enabled; // provider ids
    Date cutoff;           // the oldest moment the board's window reaches

    Outcomes(const Facts& facts, Date cutoff);

    // "provider|id": a bar, unlike the colon of the hidden and pin keys.
    static QString recordKey(const QString& provider, const QString& id);

    std::optional<TrackedSession> tile(const QString& provider, const QString& id) const;

    // Where the record went: "tile", "hidden by you", "merged into <tag>" (or "merged with its
    // pair"), "source off", or the reader's own reason. Each closure is called only on its
    // own branch, at most once.
    QString verdict(const QString& provider, const QString& id,
                    const std::function<std::optional<QString>()>& mergedInto,
                    const std::function<QString()>& notOffered) const;
    QString verdict(const QString& provider, const QString& id,
                    const std::function<QString()>& notOffered) const;
};

} // namespace purrlot::DiagnosticReport
