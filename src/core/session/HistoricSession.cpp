#include "core/session/HistoricSession.h"

#include "core/actions/ResumeCommand.h"
#include "core/marks/HostIDStore.h"

namespace purrlot {

HistoricSession HistoricSession::make(Init init)
{
    HistoricSession h;
    h.folder = init.folder ? init.folder : init.session.workingDirectory;
    h.lastActive = init.lastActive.value_or(init.session.finishedAt());
    h.titleIsReal = init.titleIsReal.value_or(!init.session.titleIsDerived);
    h.startedAt = init.startedAt.value_or(init.session.startedAt);
    if (init.claudeAppID && HostIDStore::isHostID(*init.claudeAppID))
        h.claudeAppID = std::move(init.claudeAppID);
    if (init.t3ThreadID && ResumeCommand::isUUID(*init.t3ThreadID))
        h.t3ThreadID = std::move(init.t3ThreadID);
    h.session = std::move(init.session);
    h.isRunning = init.isRunning;
    h.isArchived = init.isArchived;
    h.firstPrompt = std::move(init.firstPrompt);
    h.lastPrompt = std::move(init.lastPrompt);
    h.folderExists = init.folderExists;
    h.candidateFolders = std::move(init.candidateFolders);
    h.entrypoint = std::move(init.entrypoint);
    h.transcript = std::move(init.transcript);
    h.transcriptModified = init.transcriptModified;
    h.isScheduled = init.isScheduled;
    return h;
}

} // namespace purrlot
