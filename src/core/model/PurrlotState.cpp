/*
 * Sorts sessions into working, blocked, done, recent or stale by their status and by whether they
 * finished after the user last acknowledged them. Each update runs every given session through
 * step, which takes its memory from m_tracked or, for a new id, from firstSighting, and stores it
 * back. Ids absent from the update are then dropped. Changes to the tracked memory raise the
 * unsaved flag, which stays up until markSaved is called.
 */
#include "core/model/PurrlotState.h"

#include <QSet>

namespace purrlot {

PurrlotState::PurrlotState(SessionMemoryMap remembered) : m_remembered(std::move(remembered)) {}

std::vector<TrackedSession> PurrlotState::update(const std::vector<Session>& sessions, Date now)
{
    QSet<QString> seen;
    seen.reserve(static_cast<qsizetype>(sessions.size()));
    std::vector<TrackedSession> result;
    result.reserve(sessions.size());
    for (const Session& session : sessions) {
        seen.insert(session.id);
        result.push_back(step(session, now));
    }
    // Must run after the loop above has filled the seen set. A dropped id that turns up again goes
    // through firstSighting as new, because its remembered entry was used up the first time.
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        if (!seen.contains(it.key())) {
            it = m_tracked.erase(it);
            m_hasUnsavedChanges = true;
        } else {
            ++it;
        }
    }
    return result;
}

void PurrlotState::acknowledge(const QString& sessionID, Date at)
{
    auto it = m_tracked.find(sessionID);
    if (it == m_tracked.end())
        return;
    // The time is stored without a comparison, so an earlier time would move the acknowledgement
    // back.
    it->ackedAt = at;
    m_hasUnsavedChanges = true;
}

TrackedSession PurrlotState::step(const Session& session, Date now)
{
    SessionMemory memory;
    if (auto it = m_tracked.constFind(session.id); it != m_tracked.cend()) {
        memory = *it;
        if (memory.lastStatus != session.status) {
            memory.lastStatus = session.status;
            m_hasUnsavedChanges = true;
        }
    } else {
        memory = firstSighting(session, now);
        m_hasUnsavedChanges = true;
    }

    // A read time only moves the acknowledgement forward; an older one is ignored.
    if (session.readAt && *session.readAt > memory.ackedAt) {
        memory.ackedAt = *session.readAt;
        m_hasUnsavedChanges = true;
    }

    TrackedSession tracked;
    tracked.session = session;
    switch (session.status) {
    case SessionStatus::busy:
        tracked.state = TriageState::working;
        // Without a status time, a busy session counts from its start, while a waiting one counts
        // from now and so has age 0.
        tracked.since = session.statusUpdatedAt.value_or(session.startedAt);
        tracked.age = now - tracked.since;
        break;
    case SessionStatus::waiting:
        tracked.state = TriageState::blocked;
        tracked.since = session.statusUpdatedAt.value_or(now);
        tracked.age = now - tracked.since;
        tracked.reason = session.waitingFor.value_or(QStringLiteral("permission prompt"));
        break;
    case SessionStatus::idle: {
        const Date finished = session.finishedAt();
        const double age = now - finished;
        // This must come before the state is chosen. A session finished at 0 and still
        // unacknowledged at 28801 is acknowledged now, so the test below fails for done and its
        // age makes it stale instead.
        if (age > autoDismissAfter && memory.ackedAt < finished) {
            memory.ackedAt = now;
            m_hasUnsavedChanges = true;
        }
        // With a finish at 1000, an acknowledgement at 999 gives done. An acknowledgement at 1200
        // gives recent at time 2000 (age 1000) and stale at time 5000 (age 4000).
        if (finished > memory.ackedAt)
            tracked.state = TriageState::done;
        else if (age <= recentWindow)
            tracked.state = TriageState::recent;
        else
            tracked.state = TriageState::stale;
        tracked.since = finished;
        tracked.age = age;
        break;
    }
    }
    tracked.acknowledgedAt = memory.ackedAt;
    // Stored only after the switch, because the idle case may have changed the acknowledgement in
    // this local copy.
    m_tracked.insert(session.id, memory);
    return tracked;
}

SessionMemory PurrlotState::firstSighting(const Session& session, Date now)
{
    if (auto it = m_remembered.find(session.id); it != m_remembered.end()) {
        const SessionMemory remembered = *it;
        // A remembered entry is claimed once and then removed; its acknowledgement carries over,
        // while the status comes from the session as it is now.
        m_remembered.erase(it);
        return SessionMemory{session.status, remembered.ackedAt};
    }
    // Finished 600 seconds ago, the session gets an acknowledgement just before its finish and so
    // counts as done when idle. Finished 7200 seconds ago, it is acknowledged now and starts as
    // stale.
    const Date finished = session.finishedAt();
    const double age = now - finished;
    // An idle session that finished shortly before we first saw it is news to the user.
    const Date ackedAt = age < unseenIsUnreadWithin ? finished - 0.001 : now;
    return SessionMemory{session.status, ackedAt};
}

} // namespace purrlot
