#include "app/shell/SettingsWatch.h"

#include <QFileInfo>

namespace purrlot {

SettingsWatch::SettingsWatch(Settings& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
    connect(&m_settings, &Settings::changed, this, &SettingsWatch::changed);
    // Editors save in bursts (write, rename, chmod): read once they are done.
    m_debounce.setSingleShot(true);
    m_debounce.setInterval(100);
    connect(&m_debounce, &QTimer::timeout, this, &SettingsWatch::reread);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { m_debounce.start(); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { m_debounce.start(); });
    // Our own first write makes the file, which is watched from then on.
    connect(&m_settings, &Settings::changed, this, &SettingsWatch::rewatch);
    rewatch();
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
    // The watcher also reports our own writes; those leave every value as the readers heard
    // it, so reading the file again tells nobody.
    m_settings.reload();
    rewatch();
}

} // namespace purrlot
