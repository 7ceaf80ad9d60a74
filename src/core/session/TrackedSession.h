#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"
#include "core/session/TriageState.h"

#include <QString>
#include <optional>

namespace purrlot {

// A session with its triage: what the board, the tray, the cats and search show.
struct TrackedSession {
    Session session;
    TriageState state = TriageState::stale;
    Date since;                    // the moment the state is measured from
    double age = 0;                // seconds from `since` to the update (negative: future)
    std::optional<QString> reason; // blocked only: what the session waits for
    Date acknowledgedAt;

    const QString& id() const { return session.id; }

    bool operator==(const TrackedSession&) const = default;
};

} // namespace purrlot
