#pragma once

#include "core/base/AppPaths.h"
#include "core/session/Session.h"
#include "core/session/TrackedSession.h"

#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

// The board places the user pinned sessions to, kept in pins.json as session key to slot.
// Any slot is stored as given; only arrange() limits which ones take effect.
struct Pins {
    QHash<QString, qint64> slots;

    bool operator==(const Pins&) const = default;

    static QString key(const Session& session);

    // A missing or unreadable file, or one that is not an object of whole numbers, gives no pins.
    static Pins load(const AppPaths& paths);
    // False when the file is not written yet: the newest pins wait in StoreFile::writeWhenDue,
    // tried again until a write goes through or the program quits.
    bool save(const AppPaths& paths) const;

    bool isEmpty() const { return slots.isEmpty(); }
    std::optional<qint64> slot(const Session& session) const;
    bool isPinned(const Session& session) const { return slot(session).has_value(); }

    // Pins the session at the slot. A pin already there moves one place on, and so does each
    // pin that move runs into, up to the first free slot; pins before the slot or past the gap
    // stay where they are.
    void pin(const Session& session, qint64 slot);
    void unpin(const Session& session);
    void removeAll() { slots.clear(); }
};

// The board's places, from the sessions in triage order: a session pinned to a slot in
// 0..499 sits there (the first one in the list wins a contested slot), every other session
// fills the free places in list order, and an empty optional is a gap a far pin left open.
// Every session appears exactly once and the list never ends with a gap.
std::vector<std::optional<TrackedSession>> arrange(const std::vector<TrackedSession>& sessions,
                                                   const Pins& pins);

} // namespace purrlot
