/*
 * Keeps one stay per session id; keepsHome() tests it against the current wait, forget() prunes it
 * and nextWake() finds the earliest snooze end.
 */
#include "core/cats/CatsHome.h"

namespace purrlot {

void CatsHome::sendHome(const QString& id, Date since)
{
    m_stays.insert(id, Stay{since, std::nullopt});
}

void CatsHome::snooze(const QString& id, Date since, Date until)
{
    m_stays.insert(id, Stay{since, until});
}

bool CatsHome::keepsHome(const QString& id, Date since, Date now) const
{
    const auto stay = m_stays.constFind(id);
    if (stay == m_stays.cend() || stay->since != since)
        return false;
    // The end is exclusive: a snooze until 100 holds at 99 and no longer at 100.
    return !stay->until || now < *stay->until;
}

void CatsHome::forget(const QHash<QString, Date>& keeping, Date now)
{
    m_stays.removeIf([&](const QHash<QString, Stay>::iterator& entry) {
        const auto board = keeping.constFind(entry.key());
        if (board == keeping.cend())
            return true;
        const Stay& stay = entry.value();
        // Kept even if the wait has changed; keepsHome() compares `since` itself, so the old stay
        // does not hold back a new wait.
        if (!stay.until)
            return false;
        return !(stay.since == *board && now < *stay.until);
    });
}

OptionalDate CatsHome::nextWake() const
{
    OptionalDate earliest;
    for (const Stay& stay : m_stays) {
        // A snooze that has run out still counts here until forget() drops it.
        if (stay.until && (!earliest || *stay.until < *earliest))
            earliest = stay.until;
    }
    return earliest;
}

} // namespace purrlot
