#pragma once

#include "core/base/AppPaths.h"
#include "core/session/Session.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace purrlot {

class LabelCache;

// A name the user gave a tile.
struct CustomName {
    QString title;
    QString subtitle; // may be empty

    bool operator==(const CustomName&) const = default;
};

// The user's names for sessions, kept in names.json. A name can belong to one session (its
// session key), to both sessions two sources report for one piece of work (its pair keys,
// "work:" + the paired id) or to a project folder (its working directory).
struct Nicknames {
    QHash<QString, CustomName> names;

    bool operator==(const Nicknames&) const = default;

    // The stored names; none when the file is missing, unreadable or in neither known form.
    static Nicknames load(const AppPaths& paths);
    // False when the file is not written yet: the newest names wait in StoreFile::writeWhenDue,
    // tried again until a write goes through or the program quits.
    bool save(const AppPaths& paths) const;

    // The one key other parts remember per-tile settings by: the first pair key when the
    // session has a paired id, else its session key.
    static QString key(const Session& session);
    // "work:" + the paired id, then the same id under the other two prefixes of the Claude
    // app's records, so that both sides of a pair compute the same set.
    static QStringList pairKeys(const Session& session);

    std::optional<CustomName> ownName(const Session& session) const;
    std::optional<CustomName> projectName(const Session& session) const;
    std::optional<CustomName> name(const Session& session) const;
    // What a tile shows: a folder's name never covers a session's real title.
    CustomName displayName(const Session& session) const;
    // The same, with the labels of sessions seen before taken from `labels`.
    CustomName displayName(const Session& session, LabelCache& labels) const;

    // Renames the session (and its pair), or un-names it when the name is missing or blank.
    // Names of project folders are left alone. The caller saves.
    void set(const std::optional<CustomName>& name, const Session& session);
};

} // namespace purrlot
