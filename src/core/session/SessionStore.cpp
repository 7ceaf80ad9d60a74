/*
 * Turns the triage memory into one JSON object and back, keyed by session id, with a status string
 * and a date per entry. Both directions take their path from the same helper, so load looks where
 * save writes. Loading is all or nothing.
 */
#include "core/session/SessionStore.h"

#include "core/base/StoreFile.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace purrlot::SessionStore {

QString file(const AppPaths& paths) { return paths.storeFile(QStringLiteral("sessions.json")); }

SessionMemoryMap load(const AppPaths& paths)
{
    const std::optional<QJsonObject> stored = StoreFile::readObject(file(paths));
    if (!stored)
        return {};
    const QJsonObject& object = *stored;
    SessionMemoryMap memory;
    memory.reserve(object.size());
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isObject())
            return {};
        const QJsonObject entry = it.value().toObject();
        const QJsonValue status = entry.value(QStringLiteral("lastStatus"));
        // A status that is not a string, or a string that names no status, leaves this empty and
        // so rejects the whole file below.
        const std::optional<SessionStatus> lastStatus =
            status.isString() ? fromString<SessionStatus>(status.toString()) : std::nullopt;
        const std::optional<Date> ackedAt = StoreFile::date(entry.value(QStringLiteral("ackedAt")));
        if (!lastStatus || !ackedAt)
            return {};
        memory.insert(it.key(), SessionMemory{*lastStatus, *ackedAt});
    }
    return memory;
}

bool save(const SessionMemoryMap& memory, const AppPaths& paths)
{
    // Built from the map alone, without merging in what is stored: an id missing from the map is
    // missing from the new text.
    QJsonObject object;
    for (auto it = memory.begin(); it != memory.end(); ++it) {
        object.insert(it.key(), QJsonObject{{QStringLiteral("lastStatus"), toString(it->lastStatus)},
                                            {QStringLiteral("ackedAt"), StoreFile::toJson(it->ackedAt)}});
    }
    // Saved again at every refresh that changed the memory: a refused write waits out its pause.
    return StoreFile::writeWhenDue(file(paths), StoreFile::encode(QJsonDocument(object)));
}

} // namespace purrlot::SessionStore
