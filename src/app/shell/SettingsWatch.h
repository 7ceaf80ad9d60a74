#pragma once

#include "core/base/Settings.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace purrlot {

// The program's views' handle on the settings. They read through `settings()`, write through
// `set()` (the settings' one writer) and hear `changed(key)` once for each key that changed:
// after a write of our own, or once another program (an editor, a script) rewrote the
// settings file, which the watch then reads again.
class SettingsWatch : public QObject {
    Q_OBJECT

public:
    explicit SettingsWatch(Settings& settings, QObject* parent = nullptr);

    Settings& settings() const { return m_settings; }

    template <typename T> void set(const Setting<T>& setting, const std::type_identity_t<T>& value)
    {
        m_settings.set(setting, value);
    }

Q_SIGNALS:
    void changed(const QString& key);

private:
    void rewatch();
    void reread();

    Settings& m_settings;
    QFileSystemWatcher m_watcher;
    QTimer m_debounce;
};

} // namespace purrlot
