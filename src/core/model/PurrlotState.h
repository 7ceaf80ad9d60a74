#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"
#include "core/session/SessionMemory.h"
#include "core/session/TrackedSession.h"

#include <vector>

namespace purrlot {

// The triage state machine: gives each session of a read its state, remembering per session
// id when the user last acknowledged it. Main thread only.
class PurrlotState {
public:
    static constexpr double recentWindow = 3600;
    static constexpr double autoDismissAfter = 28800;
    static constexpr double unseenIsUnreadWithin = 1800;

    // `remembered` is the memory loaded from sessions.json, claimed by first sightings.
    explicit PurrlotState(SessionMemoryMap remembered = {});

    // One tracked session per given session, in the given order.
    std::vector<TrackedSession> update(const std::vector<Session>& sessions, Date now);

    // Sets the acknowledgement time of a tracked id; ids not tracked are ignored.
    void acknowledge(const QString& sessionID, Date at);

    // The memory of the latest update: what is saved to sessions.json.
    const SessionMemoryMap& memory() const { return m_tracked; }
    bool hasUnsavedChanges() const { return m_hasUnsavedChanges; }
    // Call only once the memory is on disk, so that a failed save is tried again.
    void markSaved() { m_hasUnsavedChanges = false; }

private:
    TrackedSession step(const Session& session, Date now);
    SessionMemory firstSighting(const Session& session, Date now);

    SessionMemoryMap m_tracked;
    SessionMemoryMap m_remembered;
    bool m_hasUnsavedChanges = false;
};

} // namespace purrlot
