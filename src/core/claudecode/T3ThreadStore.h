#pragma once

#include "core/base/AppPaths.h"
#include "core/base/StoredDictionary.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

namespace purrlot {

// The T3 Code thread of each Claude Code session seen running under T3 Code (t3-threads.json),
// so that a session can be shown in its thread and found by search after its process ended.
// One store per file, shared by every user of that file for the life of the process.
class T3ThreadStore {
public:
    static QString file(const AppPaths& paths);
    static T3ThreadStore& at(const QString& file);

    std::optional<QString> threadID(const QString& sessionID) { return m_store.value(sessionID); }
    // Only lower-case UUIDs are linked; anything else is ignored.
    void record(const QString& sessionID, const QString& threadID);
    QHash<QString, QString> all() { return m_store.all(); }
    void remove(const QSet<QString>& sessionIDs) { m_store.remove(sessionIDs); }
    void prune(const QSet<QString>& keeping) { m_store.prune(keeping); }
    bool saveIfChanged() { return m_store.saveIfChanged(); }

    StoredDictionary<QString>& store() { return m_store; }

    T3ThreadStore(const T3ThreadStore&) = delete;
    T3ThreadStore& operator=(const T3ThreadStore&) = delete;

private:
    explicit T3ThreadStore(const QString& file) : m_store(file) {}

    StoredDictionary<QString> m_store;
};

} // namespace purrlot
