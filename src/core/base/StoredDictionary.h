#pragma once

#include "core/base/StoreFile.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>

namespace purrlot {

// How a stored value is written and read: `fromJson` answers nothing for a value that does
// not decode, which drops only that member.
template <typename Value> struct StoredValueCodec;

template <> struct StoredValueCodec<QString> {
    static std::optional<QString> fromJson(const QJsonValue& json)
    {
        if (!json.isString())
            return std::nullopt;
        return json.toString();
    }
    static QJsonValue toJson(const QString& value) { return value; }
};

// One JSON object file of our own mapping string keys to values: read on first use and held
// for the life of the process, written whole and atomically when the owner asks and something
// changed. A missing or malformed file is an empty dictionary; a member that does not decode
// is dropped while its neighbours load. Every operation holds the store's lock throughout,
// the first read of the file and the write included, so any thread may call.
template <typename Value, typename Codec = StoredValueCodec<Value>> class StoredDictionary {
public:
    using Map = QHash<QString, Value>;

    explicit StoredDictionary(QString file) : m_file(std::move(file)) {}
    StoredDictionary(const StoredDictionary&) = delete;
    StoredDictionary& operator=(const StoredDictionary&) = delete;

    const QString& file() const { return m_file; }

    std::optional<Value> value(const QString& key)
    {
        const std::lock_guard guard(m_lock);
        const Map& map = values();
        const auto it = map.constFind(key);
        if (it == map.constEnd())
            return std::nullopt;
        return *it;
    }

    // Stores the value under the key; nothing removes the key. Marks the store changed only
    // when the value differs from what it held.
    void set(const std::optional<Value>& value, const QString& key)
    {
        const std::lock_guard guard(m_lock);
        Map& map = values();
        const auto it = map.constFind(key);
        const std::optional<Value> current =
            it == map.constEnd() ? std::nullopt : std::optional<Value>(*it);
        if (current == value)
            return;
        if (value)
            map.insert(key, *value);
        else
            map.remove(key);
        m_dirty = true;
    }

    void remove(const QSet<QString>& keys)
    {
        const std::lock_guard guard(m_lock);
        Map& map = values();
        if (map.removeIf([&](typename Map::iterator it) { return keys.contains(it.key()); }) > 0)
            m_dirty = true;
    }

    // Keeps only the entries whose key is in the set (an empty set keeps none).
    void prune(const QSet<QString>& keeping)
    {
        keepOnly([&](const QString& key) { return keeping.contains(key); });
    }

    // Keeps only the entries whose key `keeps` accepts.
    template <typename Keeps> void keepOnly(const Keeps& keeps)
    {
        const std::lock_guard guard(m_lock);
        Map& map = values();
        if (map.removeIf([&](typename Map::iterator it) { return !keeps(it.key()); }) > 0)
            m_dirty = true;
    }

    Map all()
    {
        const std::lock_guard guard(m_lock);
        return values();
    }

    // Writes the file when the dictionary changed since it was read or last written. False
    // only when a write was due and failed; the change then stays pending for the next call,
    // so it is not lost while the program runs.
    bool saveIfChanged()
    {
        const std::lock_guard guard(m_lock);
        if (!m_dirty || !m_values)
            return true;
        QJsonObject object;
        for (auto it = m_values->cbegin(); it != m_values->cend(); ++it)
            object.insert(it.key(), Codec::toJson(it.value()));
        // A refused write is tried again after a pause, not on every refresh.
        if (!StoreFile::writeWhenDue(m_file, StoreFile::encode(QJsonDocument(object))))
            return false;
        m_dirty = false;
        return true;
    }

    bool isDirty()
    {
        const std::lock_guard guard(m_lock);
        return m_dirty;
    }

private:
    // The map, read from the file on first use; call with the lock held.
    Map& values()
    {
        if (!m_values)
            m_values = load(m_file);
        return *m_values;
    }

    static Map load(const QString& file)
    {
        Map map;
        const std::optional<QJsonObject> object = StoreFile::readObject(file);
        if (!object)
            return map;
        for (auto it = object->begin(); it != object->end(); ++it) {
            if (std::optional<Value> value = Codec::fromJson(it.value()))
                map.insert(it.key(), std::move(*value));
        }
        return map;
    }

    std::mutex m_lock;
    const QString m_file;
    std::optional<Map> m_values;
    bool m_dirty = false;
};

} // namespace purrlot
