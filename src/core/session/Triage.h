#pragma once

#include "core/base/Date.h"
#include "core/session/TrackedSession.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <vector>

namespace purrlot {

// Board order: by state (blocked, done, working, recent, stale); the longest waiting first
// among blocked and done, the freshest first among the others; ties keep the read order.
std::vector<TrackedSession> triage(std::vector<TrackedSession> sessions);

// Per session id, the last settle at which that session was on the board waiting on the user.
using AttentionMemory = QHash<QString, Date>;

struct Attention {
    AttentionMemory needy; // the memory for the next settle
    QSet<QString> bounce;  // ids that newly want the user: their tiles bounce
};

// Finds the sessions that newly need the user. A session that leaves the board and comes
// back still waiting within `forgetAfter` seconds does not bounce again.
Attention attentionWanted(const std::vector<TrackedSession>& sessions,
                          const AttentionMemory& previously, Date now);

inline constexpr double attentionForgetAfter = 120;

} // namespace purrlot
