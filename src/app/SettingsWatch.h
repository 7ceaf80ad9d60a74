#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>

namespace purrlot {

class Settings;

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

Q_SIGNALS:
    void changed();

private:
    void rewatch();
    void reread();

    Settings& m_settings;
    QFileSystemWatcher m_watcher;
    QTimer m_debounce;
};

} // namespace purrlot
