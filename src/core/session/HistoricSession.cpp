#include "core/session/HistoricSession.h"

#include "core/actions/ResumeCommand.h"
#include "core/marks/HostIDStore.h"

namespace purrlot {

HistoricSession HistoricSession::make(HistoricSession given)
{
    if (!given.folder)
        given.folder = given.session.workingDirectory;
    if (given.claudeAppID && !HostIDStore::isHostID(*given.claudeAppID))
        given.claudeAppID.reset();
    if (given.t3ThreadID && !ResumeCommand::isUUID(*given.t3ThreadID))
        given.t3ThreadID.reset();
    return given;
}

} // namespace purrlot
