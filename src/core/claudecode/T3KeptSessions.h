#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"
#include "core/base/StoredDictionary.h"

#include <QJsonValue>
#include <QString>
#include <optional>

namespace purrlot {

// Finished T3 Code sessions (t3-finished.json), kept on the board for a while after their
// processes are gone. One store per file, shared for the life of the process.
class T3KeptSessions {
public:
    // What is remembered of one finished session.
    struct Entry {
        QString folder;
        std::optional<QString> title;
        bool titleIsDerived = true;
        Date startedAt;
        Date finishedAt;

        bool operator==(const Entry&) const = default;

        // "folder" and "finishedAt" are required; a missing "titleIsDerived" is true exactly
        // when there is no title, a missing "startedAt" is the finish time. A member of the
        // wrong type fails the entry; null counts as missing.
        static std::optional<Entry> fromJson(const QJsonValue& json);
        QJsonValue toJson() const;
    };

    struct Codec {
        static std::optional<Entry> fromJson(const QJsonValue& json)
        {
            return Entry::fromJson(json);
        }
        static QJsonValue toJson(const Entry& entry) { return entry.toJson(); }
    };
    using Store = StoredDictionary<Entry, Codec>;

    // How long a finished session may stay on the board, and how many at once.
    static constexpr double keptFor = 7 * 86400;
    static constexpr int keptAtMost = 20;

    static QString file(const AppPaths& paths);
    static T3KeptSessions& at(const QString& file);

    Store& store() { return m_store; }

    T3KeptSessions(const T3KeptSessions&) = delete;
    T3KeptSessions& operator=(const T3KeptSessions&) = delete;

private:
    explicit T3KeptSessions(const QString& file) : m_store(file) {}

    Store m_store;
};

} // namespace purrlot
