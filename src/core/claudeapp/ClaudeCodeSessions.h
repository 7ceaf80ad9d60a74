#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"

#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

// The Claude Code sessions that the Claude desktop app runs itself, rebuilt from the string
// values of the database files that hold its list of them. Reads only; nothing here fails.
namespace purrlot::ClaudeCodeSessions {

// The files that hold the app's list of its Code sessions.
inline const QString marker = QStringLiteral("cowork-remote-sessions");

// One Code session as the app lists it.
struct RemoteSession {
    QString id; // always begins "session_"
    std::optional<QString> title;
    OptionalDate createdAt;
    OptionalDate updatedAt;
    std::optional<QString> bucket; // the app's status group
    std::optional<QString> workerStatus;
    std::optional<QString> connectionStatus;
    std::optional<QString> environmentKind;
    std::optional<QString> origin;
    std::optional<QString> branch;
    bool unread = false;

    bool operator==(const RemoteSession&) const = default;

    // From the status group alone.
    SessionStatus status() const;
    // Absent while the app marks the session unread.
    OptionalDate readAt() const { return unread ? std::nullopt : updatedAt; }
    OptionalDate since() const { return updatedAt ? updatedAt : createdAt; }
};

// Every session of the app's IndexedDB folder, one per id.
std::vector<RemoteSession> read(const QString& root);
// Every record of one file's unpacked bytes, in the order of the bytes, repeats included.
std::vector<RemoteSession> parse(QByteArrayView data);
// One session per id: the one updated last, the later one on a tie. First-seen order.
std::vector<RemoteSession> newestPerID(const std::vector<RemoteSession>& sessions);

// How many files were parsed so far (not served from memory); for tests and tools.
int parses();

} // namespace purrlot::ClaudeCodeSessions
