/*
 * Chooses what opening a result does through a chain of checks where the first match wins, so
 * their order is the rule: T3 Code rows are settled first, then rows on the board, sources outside
 * Claude Code and running sessions, and last the ways to bring an ended session back.
 */
#include "core/search/SearchRoute.h"

namespace purrlot::SearchRoutes {

SearchRoute of(const SearchEntry& entry, bool reopensVSCode, bool claudeAppIsHere,
               T3Code::Reach t3Code)
{
    // T3 Code rows go by how far T3 Code can be reached, even on the board.
    if (entry.source == SearchSource::t3Code) {
        switch (t3Code) {
        case T3Code::Reach::threads:
            return entry.t3ThreadID() ? SearchRoute::openInT3Code : SearchRoute::switchToT3Code;
        case T3Code::Reach::appOnly:
            return SearchRoute::switchToT3Code;
        case T3Code::Reach::missing:
            return entry.session->processID ? SearchRoute::open : SearchRoute::noT3Code;
        }
    }
    if (entry.isOnBoard)
        return SearchRoute::open;
    if (!SearchSources::isClaudeCode(entry.source))
        return SearchRoute::openInClaude;
    if (entry.isRunning)
        return SearchRoute::open;
    if (claudeAppIsHere && entry.claudeAppID())
        return SearchRoute::reopenInClaude;
    // Checked after the Claude app, so a missing folder refuses only the VS Code and terminal
    // routes.
    if (!entry.folder() || !entry.folderExists)
        return SearchRoute::folderGone;
    if (reopensVSCode && entry.entrypoint() == u"claude-vscode")
        return SearchRoute::openInVSCode;
    return SearchRoute::resume;
}

} // namespace purrlot::SearchRoutes
