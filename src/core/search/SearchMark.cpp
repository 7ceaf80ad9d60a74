/*
 * Maps sessions to their status dots and the dots to spoken words. A session's dot comes either
 * from its triage state or, off the board, from its last activity; both paths give values that one
 * caption function reads.
 */
#include "core/search/SearchMark.h"

namespace purrlot {

namespace SearchMarks {

SearchMark of(TriageState state)
{
    switch (state) {
    case TriageState::blocked:
        return SearchMark::needsYou;
    case TriageState::done:
        return SearchMark::ready;
    case TriageState::working:
        return SearchMark::working;
    case TriageState::recent:
        return SearchMark::idle;
    case TriageState::stale:
        break;
    }
    return SearchMark::quiet;
}

SearchMark offBoard(Date lastActive, bool ended, Date now)
{
    if (ended)
        return SearchMark::quiet;
    // The limit itself still counts: 3600 seconds after the last activity is idle, 3601 is quiet.
    return now - lastActive <= idleFor ? SearchMark::idle : SearchMark::quiet;
}

QString caption(SearchMark mark)
{
    switch (mark) {
    case SearchMark::needsYou:
        return QStringLiteral("needs you");
    case SearchMark::ready:
        return QStringLiteral("ready");
    case SearchMark::working:
        return QStringLiteral("working");
    case SearchMark::idle:
    case SearchMark::quiet:
        break;
    }
    return QStringLiteral("idle");
}

} // namespace SearchMarks

} // namespace purrlot
