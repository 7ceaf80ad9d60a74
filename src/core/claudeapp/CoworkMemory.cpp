/*
 * Keeps a lasting record of Cowork tasks, keyed by task id, merged from two sources: catalogue
 * entries and notification events. The stored file is loaded into a map, observe() is applied
 * before record(), old tasks are dropped, and the map is written back only if something marked it
 * dirty. entries() turns the map back into catalogue entries, so that readers can treat remembered
 * tasks like listed ones.
 */
#include "core/claudeapp/CoworkMemory.h"

#include "core/base/StoreFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace purrlot {

namespace {

// A member that may be missing; a value of another type spoils the task.
template <typename T, typename Read>
bool optionalMember(const QJsonObject& object, const QString& key, std::optional<T>& out, Read read)
{
    const QJsonValue value = object.value(key);
    // Only a missing member is allowed. A JSON null is a value of the wrong type here, so it makes
    // the read fail and the task is refused.
    if (value.isUndefined())
        return true;
    std::optional<T> decoded = read(value);
    if (!decoded)
        return false;
    out = std::move(decoded);
    return true;
}

std::optional<CoworkMemory::Known> decode(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue status = object.value(QStringLiteral("rawStatus"));
    const std::optional<Date> firstSeen =
        StoreFile::date(object.value(QStringLiteral("firstSeen")));
    const std::optional<Date> lastChange =
        StoreFile::date(object.value(QStringLiteral("lastChange")));
    // The status and both dates are required, since the merging and ageing below depend on them.
    if (!status.isString() || !firstSeen || !lastChange)
        return std::nullopt;
    CoworkMemory::Known known{status.toString(), *firstSeen, *lastChange, {}, {}, {}};
    const auto text = [](const QJsonValue& v) {
        return v.isString() ? std::optional<QString>(v.toString()) : std::nullopt;
    };
    const auto flag = [](const QJsonValue& v) {
        return v.isBool() ? std::optional<bool>(v.toBool()) : std::nullopt;
    };
    if (!optionalMember(object, QStringLiteral("title"), known.title, text) ||
        !optionalMember(object, QStringLiteral("device"), known.device, text) ||
        !optionalMember(object, QStringLiteral("archived"), known.archived, flag))
        return std::nullopt;
    return known;
}

QJsonObject encode(const CoworkMemory::Known& known)
{
    QJsonObject object{{QStringLiteral("rawStatus"), known.rawStatus},
                       {QStringLiteral("firstSeen"), StoreFile::toJson(known.firstSeen)},
                       {QStringLiteral("lastChange"), StoreFile::toJson(known.lastChange)}};
    // Absent values are left out rather than written as null, which decode() would refuse along
    // with the whole task.
    if (known.title)
        object.insert(QStringLiteral("title"), *known.title);
    if (known.device)
        object.insert(QStringLiteral("device"), *known.device);
    if (known.archived)
        object.insert(QStringLiteral("archived"), *known.archived);
    return object;
}

} // namespace

QString CoworkMemory::defaultFile(const AppPaths& paths)
{
    return paths.storeFile(QStringLiteral("cowork.json"));
}

CoworkMemory CoworkMemory::load(const QString& file)
{
    Map known;
    if (const std::optional<QJsonObject> stored = StoreFile::readObject(file)) {
        for (auto it = stored->begin(); it != stored->end(); ++it) {
            // A task that cannot be decoded is skipped by itself and the rest still load. A file
            // that cannot be read gives an empty memory.
            if (std::optional<Known> task = decode(it.value()))
                known.insert(it.key(), std::move(*task));
        }
    }
    return CoworkMemory(std::move(known), file);
}

void CoworkMemory::observe(const CoworkCatalogue::Entry& entry)
{
    const QString status = entry.liveStatus.value_or(QStringLiteral("idle"));
    const auto found = m_known.find(entry.id);
    if (found != m_known.end()) {
        // An entry without an activity time changes nothing about a task already known.
        if (!entry.lastActivity)
            return;
        Known& known = *found;
        // The catalogue's word stands whatever its time: it is read before the events.
        known.rawStatus = status;
        // The time never moves back. With an event from 12:05 remembered and a catalogue entry
        // from 12:00, the status becomes the catalogue's but the time stays 12:05.
        known.lastChange = std::max(known.lastChange, *entry.lastActivity);
        known.archived = entry.isArchived;
        // A missing title or device keeps the one learned earlier.
        if (entry.title)
            known.title = entry.title;
        if (entry.boundDeviceID)
            known.device = entry.boundDeviceID;
        m_dirty = true;
        return;
    }
    // An undated new task gets the distant past, so any later event overrides it, and its title is
    // not kept.
    const Date at = entry.lastActivity.value_or(Date::distantPast());
    m_known.insert(entry.id, Known{status, at, at, entry.lastActivity ? entry.title : std::nullopt,
                                   entry.boundDeviceID, entry.isArchived});
    m_dirty = true;
}

void CoworkMemory::record(const CoworkEvent& event)
{
    const auto found = m_known.find(event.sessionID);
    if (found != m_known.end()) {
        // Equal times are refused too, so reading the same event again on a later scan neither
        // changes the task nor causes a save.
        if (event.at <= found->lastChange)
            return;
        found->rawStatus = event.rawStatus;
        found->lastChange = event.at;
        m_dirty = true;
        return;
    }
    // An event carries no title, device or archived flag; these stay unset until observe()
    // supplies them.
    m_known.insert(event.sessionID, Known{event.rawStatus, event.at, event.at, {}, {}, {}});
    m_dirty = true;
}

void CoworkMemory::forgetAnythingOlderThan(double seconds, Date now)
{
    const Date cutoff = now - seconds;
    // The limit itself is included: with 3600 seconds at 12:00, a task last changed at 11:00:00
    // goes and one from 11:00:01 stays.
    const qsizetype removed =
        m_known.removeIf([&](const auto& it) { return it.value().lastChange <= cutoff; });
    if (removed > 0)
        m_dirty = true;
}

void CoworkMemory::saveIfChanged()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    // The file is rebuilt from the map alone, so forgotten tasks disappear from it with this
    // write.
    QJsonObject object;
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it)
        object.insert(it.key(), encode(it.value()));
    StoreFile::writeAtomically(m_file, StoreFile::encode(QJsonDocument(object)));
}

std::vector<CoworkCatalogue::Entry> CoworkMemory::entries() const
{
    std::vector<CoworkCatalogue::Entry> out;
    out.reserve(std::size_t(m_known.size()));
    for (auto it = m_known.constBegin(); it != m_known.constEnd(); ++it) {
        const Known& k = it.value();
        // The values follow the field order of Entry and must change with it. The raw status
        // serves as live status and also sets the running flag; an unknown archived state counts
        // as not archived.
        out.push_back({it.key(), k.title, k.rawStatus, k.archived.value_or(false), k.lastChange,
                       k.rawStatus == u"running", k.device});
    }
    return out;
}

} // namespace purrlot
