#pragma once

#include "core/base/EnumStrings.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <type_traits>

namespace purrlot {

// One setting: its key, its default, how a stored value is read and how a value is stored. A
// stored value that the reading rule rejects (wrong type, out of range) reads as the default.
// Without a storing rule an enumeration is stored by its raw string and anything else as is.
template <typename T> struct Setting {
    QString key;
    T fallback;
    std::optional<T> (*interpret)(const QVariant& stored);
    QVariant (*store)(const T& value) = nullptr;
};

// The user's settings: a JSON object in one file (~/.config/Purrlot/settings.json), so that a
// Boolean, a number and a string keep their JSON types. Keys are the program's dotted names
// ("cats.whenWaiting"), stored flat. The file is read only when it is a regular file within the
// stores' size cap, opened without blocking; a link is followed to a file of the user's own for
// reading, never for writing. It is written in one step, with what another program wrote since
// it was read kept under our own changes.
//
// `set()` is the one writer: it stores a value, writes the file and tells the readers which key
// changed. A file that another program rewrote is read again by `reload()`, which tells of each
// key whose value it changed. Readers react to their own keys only.
class Settings : public QObject {
    Q_OBJECT

public:
    // A file that is not a JSON object (or no regular file, or too large to be ours) is moved
    // aside to "<file>.bad" first ("<file>.bad.1" and on when that name is taken), so the
    // defaults are used and a later save never overwrites what the user had. What cannot be
    // moved aside, or read at all, is never written over: saves are refused for the run.
    explicit Settings(const QString& file);
    ~Settings() override;

    QString fileName() const;
    // Why the file is not written this run (it could not be read, or not moved aside); empty
    // while saves go through.
    QString refusal() const;

    // The stored value, or an invalid QVariant when the key is missing.
    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    // Stores a value, writes the file and tells the readers, once per call.
    template <typename T> void set(const Setting<T>& setting, const std::type_identity_t<T>& value)
    {
        write(setting.key, storedForm(setting, value));
    }

    // Reads the file again (another program may have written it) and tells the readers of each
    // key whose value changed.
    void reload();

    // The raw store, which tells no one: what another program would put in the file (a value
    // of the wrong type included). The program itself writes through `set()`.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    // Writes pending changes now; true when the file holds them. Changes not written by then
    // are written from the event loop, or at the latest when the settings go.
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
        const QVariant stored = value(setting.key);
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

Q_SIGNALS:
    void changed(const QString& key);

private:
    template <typename T> static QVariant storedForm(const Setting<T>& setting, const T& value)
    {
        if (setting.store)
            return setting.store(value);
        if constexpr (requires { toString(value); })
            return toString(value);
        else
            return QVariant::fromValue(value);
    }
    void write(const QString& key, const QVariant& value);
    void scheduleSync();
    // Reads the file again when it is not what was last read or written.
    void refresh();
    // The file's values, or nothing when there is no file; anything else there is moved aside
    // or, failing that, closes the file to our saves.
    void load();

    // What every Settings of this file in the process shares, as QSettings did: the file's
    // values with the unsaved changes over them, so a change through one is seen by all.
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    bool m_syncQueued = false;
    // The values as the readers last heard of them. The file is read again on a sync, so what
    // changed is measured against these.
    QVariantMap m_known;
};

} // namespace purrlot
