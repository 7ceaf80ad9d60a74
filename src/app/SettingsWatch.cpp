#include "SettingsWatch.h"

#include "Settings.h"

#include <QDir>
#include <QFileInfo>

namespace purrlot {

SettingsWatch::SettingsWatch(Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    // Editors save in bursts (write, rename, chmod): read once they are done.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(100);
    connect(&m_debounce, &QTimer::timeout, this, &SettingsWatch::reread);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_debounce.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { m_debounce.start(); });
    rewatch();
}

void SettingsWatch::notify()
{
    m_settings.sync();
    rewatch();
    Q_EMIT changed();
}

void SettingsWatch::rewatch()
{
    const QString file = m_settings.fileName();
    const QString folder = QFileInfo(file).absolutePath();
    if (QFileInfo(folder).isDir() && !m_watcher.directories().contains(folder))
        m_watcher.addPath(folder);
    // A file replaced by a rename is a new file: watch it again.
    if (QFileInfo(file).isFile() && !m_watcher.files().contains(file))
        m_watcher.addPath(file);
}

void SettingsWatch::reread()
{
    m_settings.sync();
    rewatch();
    Q_EMIT changed();
}

} // namespace purrlot
