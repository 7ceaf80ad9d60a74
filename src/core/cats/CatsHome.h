#pragma once

#include "core/base/Date.h"

#include <QHash>
#include <QString>

namespace purrlot {

// The cats that were sent home or snoozed and must not come straight back out. A stay belongs
// to one wait of its session (the triage `since` when the cat was sent away), so the cat comes
// out again as soon as the session waits anew. Kept in memory only: a relaunch forgets them.
class CatsHome {
public:
    struct Stay {
        Date since;         // the wait the cat was sent away from
        OptionalDate until; // the end of a snooze; none for a cat sent home

        bool operator==(const Stay&) const = default;
    };

    const QHash<QString, Stay>& stays() const { return m_stays; }

    // Each replaces any earlier stay of the session.
    void sendHome(const QString& id, Date since);
    void snooze(const QString& id, Date since, Date until);

    // Whether the cat of this wait stays home now.
    bool keepsHome(const QString& id, Date since, Date now) const;

    // Drops the stays that no longer apply, given the `since` of every session on the board:
    // those of sessions gone from it, run-out snoozes and snoozes of a wait that has ended. A
    // cat sent home keeps its stay while its session is on the board, whatever its wait.
    void forget(const QHash<QString, Date>& keeping, Date now);

    // When the earliest snooze ends; none without snoozes.
    OptionalDate nextWake() const;

    bool operator==(const CatsHome&) const = default;

private:
    QHash<QString, Stay> m_stays;
};

} // namespace purrlot
