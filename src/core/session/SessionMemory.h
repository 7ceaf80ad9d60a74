#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"

#include <QHash>
#include <QString>

namespace purrlot {

// What the triage remembers of one session id, across settles and launches.
struct SessionMemory {
    SessionStatus lastStatus = SessionStatus::idle;
    Date ackedAt;

    bool operator==(const SessionMemory&) const = default;
};

// Keyed by the session id alone, without its provider id.
using SessionMemoryMap = QHash<QString, SessionMemory>;

} // namespace purrlot
