#pragma once

#include "core/base/AppPaths.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <functional>
#include <mutex>
#include <optional>

namespace purrlot {

// Remembers which Claude desktop app id ("local_...") a Claude Code session ran under, so that
// a session whose registry record is gone can still be matched with the app's record of it.
// There is one store per file, shared by every thread that asks for it; each operation holds
// the store's lock throughout, including the first read of the file and every write.
class HostIDStore {
public:
    static QString file(const AppPaths& paths);
    // The one store for this file, created on first request; it lives as long as the process.
    static HostIDStore& at(const QString& file);

    // Ids that are not host ids are ignored.
    void record(const QString& sessionID, const QString& hostID);
    // Writes the file when the map changed since the last successful write. False only when
    // a write was due and failed; the change then stays pending for the next call.
    bool saveIfChanged();

    std::optional<QString> hostID(const QString& sessionID);
    QHash<QString, QString> all();
    // Forgets every session not in the set; the caller saves.
    void prune(const QSet<QString>& keeping);
    // Forgets every session `keeps` does not accept; the caller saves.
    void keepOnly(const std::function<bool(const QString&)>& keeps);

    HostIDStore(const HostIDStore&) = delete;
    HostIDStore& operator=(const HostIDStore&) = delete;

private:
    explicit HostIDStore(QString file);
    // The map, read from the file on first use; call with the lock held.
    QHash<QString, QString>& ids();

    std::mutex m_lock;
    const QString m_file;
    std::optional<QHash<QString, QString>> m_ids;
    bool m_dirty = false;
};

} // namespace purrlot
