#pragma once

#include "core/base/Clock.h"
#include "core/search/SearchRoute.h"
#include "core/session/Liveness.h"
#include "core/system/ScriptTerminal.h"
#include "core/system/Workspace.h"

#include <QString>
#include <functional>
#include <optional>

namespace purrlot {

// What the search panel does with a row beyond opening it: which terminal resumes sessions,
// whether the Claude app is here, the background check that a session has ended, resuming it
// in a new terminal window, the primary button's text and the copyable resume command.
// Everything but the check's work runs on the main thread.
class SessionActions {
public:
    enum class Terminal { terminal, iTerm };
    // What the Claude Code registry says of one session id, read afresh; called off the main
    // thread, may sleep briefly before one retry.
    using RegistryLookup = std::function<RegistryCheck(const QString& sessionID)>;
    using Answer =
        std::function<void(const RegistryCheck& registry, OptionalDate transcriptModified)>;

    // `scriptsFolder` is where resume scripts are written (ResumeCommand::directory).
    SessionActions(Workspace& workspace, ScriptTerminal& terminal, const Clock& clock,
                   QString scriptsFolder, RegistryLookup registry);

    // The terminal that opens ".command" scripts: iTerm only when the desktop says so.
    Terminal terminal() const;
    // Whether some application handles the Claude app's web links.
    bool claudeAppIsHere() const;
    // Reads the registry and the transcript's modification time in the background; the answer
    // arrives on the main thread. Nothing cancels it: callers ignore answers they no longer want.
    void check(const SearchEntry& entry, Answer answer) const;
    // Writes the entry's resume script and opens it in a new terminal window; failures beep.
    void resume(const SearchEntry& entry, Terminal terminal);

    static QString label(SearchRoute route, Terminal terminal);
    // The command to paste into a terminal, for an ended Claude Code session only.
    static std::optional<QString> command(const SearchEntry& entry);

private:
    Workspace& m_workspace;
    ScriptTerminal& m_terminal;
    const Clock& m_clock;
    QString m_scriptsFolder;
    RegistryLookup m_registry;
};

} // namespace purrlot
