#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace purrlot {

// One current or past session as a source reports it for search.
struct HistoricSession {
    Session session;
    bool isRunning = false;
    bool isArchived = false;
    std::optional<QString> firstPrompt;
    std::optional<QString> lastPrompt;
    std::optional<QString> folder;
    bool folderExists = false;
    QStringList candidateFolders;
    std::optional<QString> entrypoint;
    std::optional<QString> transcript; // the transcript file's path
    OptionalDate transcriptModified;
    Date lastActive;
    bool titleIsReal = false;
    bool isScheduled = false;
    std::optional<QString> claudeAppID;
    std::optional<QString> t3ThreadID;
    Date startedAt;

    bool operator==(const HistoricSession&) const = default;

    // What a source hands in; `make` fills what is absent from the session and drops ids
    // that are not of the expected form.
    struct Init {
        Session session;
        bool isRunning = false;
        bool isArchived = false;
        std::optional<QString> firstPrompt;
        std::optional<QString> lastPrompt;
        std::optional<QString> folder;
        bool folderExists = false;
        QStringList candidateFolders;
        std::optional<QString> entrypoint;
        std::optional<QString> transcript;
        OptionalDate transcriptModified;
        OptionalDate lastActive;
        std::optional<bool> titleIsReal;
        bool isScheduled = false;
        std::optional<QString> claudeAppID;
        OptionalDate startedAt;
        std::optional<QString> t3ThreadID;
    };

    // Absent folder, last activity, real-title flag and start come from the session; a
    // Claude app id not starting with "local_" and a T3 thread id that is not a lower-case
    // UUID are stored as absent.
    static HistoricSession make(Init init);
};

} // namespace purrlot
