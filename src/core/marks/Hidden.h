#pragma once

#include "core/base/AppPaths.h"
#include "core/session/Session.h"

#include <QSet>
#include <QString>
#include <optional>

namespace purrlot {

// The sessions and project folders the user has hidden from the board, kept in hidden.json.
// Session keys ("claude-code:<id>") and project keys (a working directory as the session
// reports it) live side by side; a project key hides every session in that folder.
struct Hidden {
    QSet<QString> keys;

    bool operator==(const Hidden&) const = default;

    static QString key(const Session& session);
    static std::optional<QString> projectKey(const Session& session);

    // A missing or unreadable file, or one that is not an array of strings, gives no keys.
    static Hidden load(const AppPaths& paths);
    // Writes every key, sorted, so that the file is stable for a given set. False when the
    // file is not written yet: the newest keys wait in StoreFile::writeWhenDue, tried again
    // until a write goes through or the program quits.
    bool save(const AppPaths& paths) const;

    void hide(const Session& session);
    // A session without a working directory has no project: only the session is hidden.
    void hideProject(const Session& session);
    // Removes the project key as well, so the other sessions of that folder come back too.
    void show(const Session& session);
    void showEverything() { keys.clear(); }

    bool hides(const Session& session) const;
    bool hidesProject(const Session& session) const;
    // The keys that hide this session: its session key, its project key, both or neither.
    QSet<QString> entries(const Session& hiding) const;

    qsizetype count() const { return keys.size(); }
    bool isEmpty() const { return keys.isEmpty(); }
};

} // namespace purrlot
