/*
 * Sorts tracked sessions for the board and works out which of them newly want the user. The second
 * part keeps no state of its own: the caller hands back the needy map from one settle as the
 * memory for the next.
 */
#include "core/session/Triage.h"

#include <algorithm>

namespace purrlot {

std::vector<TrackedSession> triage(std::vector<TrackedSession> sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const TrackedSession& a, const TrackedSession& b) {
                         if (a.state != b.state)
                             return a.state < b.state;
                         if (isWaitingOnYou(a.state))
                             return a.age > b.age;
                         return a.age < b.age;
                     });
    return sessions;
}

Attention attentionWanted(const std::vector<TrackedSession>& sessions,
                          const AttentionMemory& previously, Date now)
{
    QSet<QString> live;
    QSet<QString> waiting;
    for (const TrackedSession& tracked : sessions) {
        live.insert(tracked.id());
        if (isWaitingOnYou(tracked.state))
            waiting.insert(tracked.id());
    }

    Attention result;
    for (auto it = previously.begin(); it != previously.end(); ++it) {
        // On the board, an entry lasts only while its session waits, whatever its age. Off the
        // board it lasts under 120 seconds: kept at 119, forgotten at 120.
        const bool passes = live.contains(it.key()) ? waiting.contains(it.key())
                                                    : now - it.value() < attentionForgetAfter;
        if (passes)
            result.needy.insert(it.key(), it.value());
    }
    for (const QString& id : waiting) {
        if (!result.needy.contains(id))
            result.bounce.insert(id);
    }
    // Stamped after the bounce check, since an id already in needy does not bounce.
    for (const QString& id : waiting)
        result.needy.insert(id, now);
    return result;
}

} // namespace purrlot
