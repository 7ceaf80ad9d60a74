/*
 * Loads the remembered Cowork tasks from a stored JSON object, with one member per task. Loading
 * is all or nothing: a single malformed entry gives an empty map, as does a file that yields no
 * object.
 */
#include "core/claudeapp/ClaudeAppSources.h"

#include "core/base/StoreFile.h"

#include <QJsonObject>

namespace purrlot {

namespace {

// An absent or null member is a valid "no value". Any other non-string clears `ok`, which is never
// set back to true here, so one flag can collect the verdict of several calls.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key, bool& ok)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    return value.toString();
}

} // namespace

CoworkMemory::Map CoworkMemory::load(const QString& file)
{
    const std::optional<QJsonObject> stored = StoreFile::readObject(file);
    if (!stored)
        return {};
    Map known;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        if (!it.value().isObject())
            return {};
        const QJsonObject entry = it.value().toObject();
        const QJsonValue status = entry.value(QStringLiteral("rawStatus"));
        const std::optional<Date> firstSeen = StoreFile::date(entry.value(QStringLiteral("firstSeen")));
        const std::optional<Date> lastChange =
            StoreFile::date(entry.value(QStringLiteral("lastChange")));
        // These three members are required, unlike title, device and archived, which may be absent
        // or null.
        if (!status.isString() || !firstSeen || !lastChange)
            return {};
        bool ok = true;
        Known task{status.toString(), *firstSeen, *lastChange,
                   optionalString(entry, QStringLiteral("title"), ok),
                   optionalString(entry, QStringLiteral("device"), ok), std::nullopt};
        const QJsonValue archived = entry.value(QStringLiteral("archived"));
        if (archived.isBool())
            task.archived = archived.toBool();
        else if (!archived.isUndefined() && !archived.isNull())
            ok = false;
        if (!ok)
            return {};
        known.insert(it.key(), std::move(task));
    }
    return known;
}

} // namespace purrlot
