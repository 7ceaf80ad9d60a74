/*
 * Fills in a missing folder and silently clears ids of the wrong shape, so a bad id costs the
 * record that field alone.
 */
#include "core/session/HistoricSession.h"

#include "core/session/SessionIDs.h"

namespace purrlot {

HistoricSession HistoricSession::make(HistoricSession given)
{
    if (!given.folder)
        given.folder = given.session.workingDirectory;
    if (given.claudeAppID && !SessionIDs::isHostID(*given.claudeAppID))
        given.claudeAppID.reset();
    if (given.t3ThreadID && !SessionIDs::isUUID(*given.t3ThreadID))
        given.t3ThreadID.reset();
    return given;
}

} // namespace purrlot
