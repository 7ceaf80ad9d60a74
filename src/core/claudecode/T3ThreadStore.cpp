#include "T3ThreadStore.h"

#include "ResumeCommand.h"

#include <QDir>
#include <QFileInfo>
#include <map>
#include <memory>
#include <mutex>

namespace purrlot {

QString T3ThreadStore::file(const AppPaths& paths)
{
    return paths.storeFile(QStringLiteral("t3-threads.json"));
}

T3ThreadStore& T3ThreadStore::at(const QString& file)
{
    // Deliberately never destroyed: the pruning job may still use a store at exit.
    static auto* const registryLock = new std::mutex;
    static auto* const registry = new std::map<QString, std::unique_ptr<T3ThreadStore>>;

    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const std::lock_guard guard(*registryLock);
    std::unique_ptr<T3ThreadStore>& store = (*registry)[path];
    if (!store)
        store.reset(new T3ThreadStore(path));
    return *store;
}

void T3ThreadStore::record(const QString& sessionID, const QString& threadID)
{
    if (!ResumeCommand::isUUID(sessionID) || !ResumeCommand::isUUID(threadID))
        return;
    m_store.set(threadID, sessionID);
}

} // namespace purrlot
