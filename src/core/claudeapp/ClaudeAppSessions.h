#pragma once

#include "core/base/AppPaths.h"
#include "core/base/Date.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <atomic>
#include <mutex>
#include <optional>

namespace purrlot {

// Maps Claude Code session ids to the Claude desktop app sessions that hosted them, from the
// small JSON records the app keeps at claude-code-sessions/*/*/local_*.json. A record is read
// again only when its size or modification date changed, and never past its first 4 KiB.
class ClaudeAppSessions {
public:
    explicit ClaudeAppSessions(QString root);

    // $XDG_CONFIG_HOME/Claude/claude-code-sessions.
    static QString folder(const AppPaths& paths);

    // Claude Code session id -> the app's session id (the record's name without ".json"), or
    // nothing when the folder cannot be listed.
    std::optional<QHash<QString, QString>> ids();

    // The "cliSessionId" value in a record's bytes, when it is a lower-case UUID.
    static std::optional<QString> cliSessionID(QByteArrayView data);

    // The id one record file names: its first 256 bytes, and its first 4 KiB only when the
    // id is not there but the record's "sessionId" is. Nothing when it cannot be opened as a
    // regular file (without waiting on a FIFO) or names none; `opened` says whether it was.
    static std::optional<QString> recordID(const QString& file, bool* opened = nullptr);

    // How many records were opened so far.
    int recordsRead() const { return m_reads.load(); }

private:
    struct Known {
        qint64 size = 0;
        qint64 modifiedMillis = 0;
        std::optional<QString> cliSessionID;
    };

    QString m_root;
    std::mutex m_lock;
    QHash<QString, Known> m_known;
    std::atomic<int> m_reads{0};
};

} // namespace purrlot
