/*
 * Returns the stored label while title, folder and process still match, else works it out again
 * and overwrites the entry; the reference holds only until the table next changes.
 */
#include "core/session/LabelCache.h"

namespace purrlot {

const SessionLabel& LabelCache::label(const Session& session)
{
    auto it = m_entries.find(session.id);
    if (it != m_entries.end() && it->title == session.title &&
        it->workingDirectory == session.workingDirectory && it->processID == session.processID)
        return it->label;
    Entry entry{session.title, session.workingDirectory, session.processID, session.label()};
    if (it != m_entries.end())
        *it = std::move(entry);
    else
        it = m_entries.insert(session.id, std::move(entry));
    return it->label;
}

} // namespace purrlot
