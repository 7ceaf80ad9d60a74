/*
 * Links sessions to their T3 Code threads in a store shared per file, checking both ids on the way
 * in.
 */
#include "core/claudecode/T3ThreadStore.h"

#include "core/session/SessionIDs.h"
#include "core/base/SharedPerFile.h"

namespace purrlot {

QString T3ThreadStore::file(const AppPaths& paths)
{
    return paths.storeFile(QStringLiteral("t3-threads.json"));
}

T3ThreadStore& T3ThreadStore::at(const QString& file)
{
    return sharedPerFile<T3ThreadStore>(
        file, [](const QString& path) { return new T3ThreadStore(path); });
}

void T3ThreadStore::record(const QString& sessionID, const QString& threadID)
{
    if (!SessionIDs::isUUID(sessionID) || !SessionIDs::isUUID(threadID))
        return;
    // The value comes first, the key second: lookups go by session id.
    m_store.set(threadID, sessionID);
}

} // namespace purrlot
