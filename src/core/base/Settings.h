#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>

class QSettings;

namespace purrlot {

// One setting: its key, its default, and how a stored value is read. A stored value that the
// reading rule rejects (wrong type, out of range) reads as the default.
template <typename T> struct Setting {
    const char* key;
    T fallback;
    std::optional<T> (*interpret)(const QVariant& stored);
};

// The user's settings: a JSON object in one file (~/.config/Purrlot/settings.json), read and
// written through QSettings so that a Boolean, a number and a string keep their JSON types.
// Keys are the program's dotted names ("cats.whenWaiting"), stored flat.
class Settings {
public:
    // A file that is not a JSON object is moved aside to "<file>.bad" first, so the defaults
    // are used and a later save never overwrites what the user had.
    explicit Settings(const QString& file);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    QString fileName() const;

    // The stored value, or an invalid QVariant when the key is missing.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes now; true when the file holds them.
    bool sync();

    // Typed views of a stored value: absent when missing or of another JSON type.
    std::optional<double> number(const QString& key) const;
    std::optional<bool> boolean(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    // The lenient Boolean reading of a value (a switch written by hand): true for the Boolean
    // true, a non-zero number, or the text "true"/"yes" (any case) or a non-zero integer;
    // false for anything else, a missing key included.
    bool platformBool(const QString& key) const;

    template <typename T> T get(const Setting<T>& setting) const
    {
        const QVariant stored = value(QString::fromLatin1(setting.key));
        if (!stored.isValid())
            return setting.fallback;
        return setting.interpret(stored).value_or(setting.fallback);
    }

    static bool isNumber(const QVariant& value);
    // A stored Boolean and nothing else (not 1, not "true"): how a switch's setting is read.
    static std::optional<bool> readBool(const QVariant& stored);
    // A stored string naming one of the enumeration's cases by its raw string, and nothing else.
    template <typename E> static std::optional<E> readRawString(const QVariant& stored)
    {
        if (stored.metaType().id() != QMetaType::QString)
            return std::nullopt;
        return fromString<E>(stored.toString());
    }

private:
    std::unique_ptr<QSettings> m_settings;
};

} // namespace purrlot
