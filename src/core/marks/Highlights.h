#pragma once

#include "core/base/AppPaths.h"
#include "core/session/Session.h"

#include <QSet>
#include <QString>

namespace purrlot {

// The sessions the user marked with the highlight colour, kept in highlights.json and keyed
// by session key ("claude-code:<id>").
struct Highlights {
    QSet<QString> keys;

    bool operator==(const Highlights&) const = default;

    // A missing or unreadable file, or one that is not an array of strings, gives no keys.
    static Highlights load(const AppPaths& paths);
    // Writes every key, sorted, so that the file is stable for a given set. False when the
    // file is not written yet: the newest keys wait in StoreFile::writeWhenDue, tried again
    // until a write goes through or the program quits.
    bool save(const AppPaths& paths) const;

    void highlight(const Session& session);
    void remove(const Session& session);
    bool contains(const Session& session) const;

    bool isEmpty() const { return keys.isEmpty(); }
};

} // namespace purrlot
