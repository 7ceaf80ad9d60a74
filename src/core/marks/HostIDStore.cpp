/*
 * Maps session ids to host ids in memory, backed by one JSON object of strings. The first
 * operation that needs the map reads the file, and later ones work on the copy in memory. Edits
 * only set a dirty flag; saveIfChanged writes the whole map and clears the flag once the write
 * succeeds.
 */
#include "core/marks/HostIDStore.h"

#include "core/session/SessionIDs.h"

#include "core/base/SharedPerFile.h"
#include "core/base/StoreFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace purrlot {

namespace {


QHash<QString, QString> readMap(const QString& file)
{
    const std::optional<QJsonObject> stored = StoreFile::readObject(file);
    if (!stored)
        return {};
    QHash<QString, QString> map;
    const QJsonObject& object = *stored;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // One value that is not a string discards the whole map: {"a": "local_1", "b": 5} gives no
        // entries, not just "a".
        if (!it.value().isString())
            return {};
        map.insert(it.key(), it.value().toString());
    }
    return map;
}

} // namespace

QString HostIDStore::file(const AppPaths& paths)
{
    return paths.storeFile(QStringLiteral("host-ids.json"));
}

HostIDStore& HostIDStore::at(const QString& file)
{
    return sharedPerFile<HostIDStore>(file,
                                      [](const QString& path) { return new HostIDStore(path); });
}

HostIDStore::HostIDStore(QString file) : m_file(std::move(file)) {}

QHash<QString, QString>& HostIDStore::ids()
{
    // The optional tells "not read yet" from "read and empty", so a missing file is not read again
    // on every call.
    if (!m_ids)
        m_ids = readMap(m_file);
    return *m_ids;
}

void HostIDStore::record(const QString& sessionID, const QString& hostID)
{
    if (!SessionIDs::isHostID(hostID))
        return;
    const std::lock_guard guard(m_lock);
    QHash<QString, QString>& map = ids();
    const auto it = map.constFind(sessionID);
    // Recording a pair that is already known leaves the flag alone, so repeated calls cause no
    // write.
    if (it != map.constEnd() && *it == hostID)
        return;
    map.insert(sessionID, hostID);
    m_dirty = true;
}

bool HostIDStore::saveIfChanged()
{
    const std::lock_guard guard(m_lock);
    if (!m_dirty || !m_ids)
        return true;
    QJsonObject object;
    for (auto it = m_ids->cbegin(); it != m_ids->cend(); ++it)
        object.insert(it.key(), it.value());
    // Stays dirty when the write fails, so that the change is not lost until the next edit;
    // a refused write is tried again after a pause, not on every refresh.
    if (!StoreFile::writeWhenDue(m_file, StoreFile::encode(QJsonDocument(object))))
        return false;
    m_dirty = false;
    return true;
}

std::optional<QString> HostIDStore::hostID(const QString& sessionID)
{
    const std::lock_guard guard(m_lock);
    const QHash<QString, QString>& map = ids();
    const auto it = map.constFind(sessionID);
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

QHash<QString, QString> HostIDStore::all()
{
    const std::lock_guard guard(m_lock);
    // Returned by value, so the caller can go through the result after the lock is released.
    return ids();
}

void HostIDStore::prune(const QSet<QString>& keeping)
{
    keepOnly([&](const QString& sessionID) { return keeping.contains(sessionID); });
}

void HostIDStore::keepOnly(const std::function<bool(const QString&)>& keeps)
{
    // `keeps` runs with the lock held, and std::mutex is not recursive: a predicate that calls
    // back into this store would deadlock.
    const std::lock_guard guard(m_lock);
    QHash<QString, QString>& map = ids();
    const qsizetype removed = map.removeIf(
        [&](QHash<QString, QString>::iterator entry) { return !keeps(entry.key()); });
    if (removed > 0)
        m_dirty = true;
}

} // namespace purrlot
