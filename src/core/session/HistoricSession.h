#pragma once

#include "core/base/Date.h"
#include "core/base/MaybePath.h"
#include "core/base/MaybeText.h"
#include "core/base/TextList.h"
#include "core/session/Session.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace purrlot {

// One current or past session as a source reports it for search. A source fills it with a
// designated initialiser and hands it to `make`; the last activity, the real-title flag and
// the start, when left out, come from the session.
struct HistoricSession {
    Session session;
    bool isRunning = false;
    bool isArchived = false;
    // Beside the two above, in room their alignment leaves.
    bool folderExists = false;
    bool titleIsReal = !session.titleIsDerived;
    bool isScheduled = false;
    MaybeText firstPrompt;
    MaybeText lastPrompt;
    MaybeText folder;
    TextList candidateFolders;
    MaybeText entrypoint;
    MaybePath transcript; // the transcript file's path
    MaybeDate transcriptModified;
    Date lastActive = session.finishedAt();
    MaybeText claudeAppID; // always begins with "local_"
    Date startedAt = session.startedAt;
    MaybeText t3ThreadID; // always a lower-case UUID

    bool operator==(const HistoricSession&) const = default;

    // The session as given, with an absent folder taken from the session, and a Claude app id
    // not starting with "local_" or a T3 thread id that is not a lower-case UUID dropped.
    static HistoricSession make(HistoricSession given);
};

} // namespace purrlot
