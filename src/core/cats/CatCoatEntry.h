#pragma once

#include "core/session/TriageState.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace purrlot {

// One entry of the developer exports' coat list ("name:seed:state,..."): the file name stem,
// the text whose fingerprint chooses the coat, and the triage state that colours the collar.
struct CatCoatEntry {
    QString text; // the entry as it stood in the list
    bool valid = false;
    QString name;
    QString seed;
    TriageState state = TriageState::blocked;

    // Entries are separated by ","; empty ones are dropped. An entry is cut at every ":" with
    // empty pieces dropped, and is valid with exactly three pieces, the last a state's raw
    // value (case-sensitive).
    static QList<CatCoatEntry> list(QStringView text);
    static CatCoatEntry entry(const QString& text);

    bool operator==(const CatCoatEntry&) const = default;
};

} // namespace purrlot
