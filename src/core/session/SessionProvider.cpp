/*
 * Builds the default history from one fresh read, keeping the read's order and marking a session
 * as running unless its status is idle.
 */
#include "core/session/SessionProvider.h"

namespace purrlot {

std::vector<HistoricSession> SessionProvider::history()
{
    const ProviderSnapshot snapshot = read();
    std::vector<HistoricSession> result;
    result.reserve(snapshot.sessions.size());
    for (const Session& session : snapshot.sessions) {
        result.push_back(HistoricSession::make({
            .session = session,
            .isRunning = session.status != SessionStatus::idle,
        }));
    }
    return result;
}

} // namespace purrlot
