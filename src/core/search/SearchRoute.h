#pragma once

#include "core/claudecode/T3Code.h"
#include "core/search/SearchEntry.h"

namespace purrlot {

// What opening a search result does.
enum class SearchRoute {
    open,           // opens the session as a tile click does
    openInClaude,   // hands a Claude app session to the app
    reopenInClaude, // after the check, asks the Claude app to continue the session
    openInVSCode,   // after the check, reopens the session in VS Code with its tab
    resume,         // after the check, resumes the session in a terminal
    folderGone,     // refuses: the session's folder has gone
    openInT3Code,   // opens the session's T3 Code thread
    switchToT3Code, // brings T3 Code forward
    noT3Code,       // refuses: T3 Code is not installed
};

namespace SearchRoutes {

// Ended VS Code sessions are resumed in a terminal, not reopened in the editor.
inline constexpr bool reopensVSCodeSessions = false;

SearchRoute of(const SearchEntry& entry, bool reopensVSCode, bool claudeAppIsHere,
               T3Code::Reach t3Code);

} // namespace SearchRoutes

} // namespace purrlot
