#pragma once

#include "core/base/Settings.h"

#include <QByteArray>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <QVariant>

namespace purrlot {

// Tells the program's views that the settings changed: after a write of our own (`notify()`)
// or when another program (an editor, a script) rewrote the settings file, which is then read
// again. Readers compare the values they care about and react only to real changes.
class SettingsWatch : public QObject {
    Q_OBJECT

public:
    explicit SettingsWatch(Settings& settings, QObject* parent = nullptr);

    Settings& settings() const { return m_settings; }

    // Stores pending writes and tells the readers.
    void notify();

    // Stores one value and tells the readers.
    void set(const QString& key, const QVariant& value);
    template <typename T> void set(const Setting<T>& setting, const QVariant& value)
    {
        set(QString::fromLatin1(setting.key), value);
    }

Q_SIGNALS:
    void changed();

private:
    void rewatch();
    void reread();
    // Writes what is pending, reads what others wrote, and tells the readers when `always` or
    // when the file is not the one we last told them about.
    void reload(bool always);
    QByteArray fileDigest() const;

    Settings& m_settings;
    QFileSystemWatcher m_watcher;
    QTimer m_debounce;
    QByteArray m_told;
};

} // namespace purrlot
