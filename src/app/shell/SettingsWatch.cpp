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
    // On a first run the settings' folder is not there yet: the nearest folder above it that is
    // shows it being made, and the watch moves down until it reaches the settings' own.
    QString watched = folder;
    while (!QFileInfo(watched).isDir()) {
        const QString above = QFileInfo(watched).absolutePath();
        if (above == watched)
            break;
        watched = above;
    }
    for (const QString& old : m_watcher.directories()) {
        if (old != watched)
            m_watcher.removePath(old);
    }
    if (QFileInfo(watched).isDir() && !m_watcher.directories().contains(watched))
        m_watcher.addPath(watched);
    // A file replaced by a rename is a new file: watch it again.
    if (QFileInfo(file).isFile() && !m_watcher.files().contains(file))
        m_watcher.addPath(file);
}

void SettingsWatch::reread()
{
    // The watcher also reports our own writes; those leave every value as the readers heard
    // it, so reading the file again tells nobody.
    // Watched before the read as well: a file made between the read and a later watch would
    // go unheard.
    rewatch();
    m_settings.reload();
    rewatch();
}

} // namespace purrlot
