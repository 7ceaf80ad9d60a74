#include "app/shell/SettingsWatch.h"

#include <QCryptographicHash>
#include <QFile>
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
    m_told = fileDigest();
    rewatch();
}

void SettingsWatch::notify()
{
    reload(true);
}

void SettingsWatch::set(const QString& key, const QVariant& value)
{
    m_settings.setValue(key, value);
    notify();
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
    // The watcher also reports our own writes, which the readers have already heard of.
    reload(false);
}

void SettingsWatch::reload(bool always)
{
    m_settings.sync();
    rewatch();
    const QByteArray digest = fileDigest();
    if (!always && digest == m_told)
        return;
    m_told = digest;
    Q_EMIT changed();
}

QByteArray SettingsWatch::fileDigest() const
{
    // Only a plain file is read: a pipe put in its place would block us.
    if (!QFileInfo(m_settings.fileName()).isFile())
        return {};
    QFile file(m_settings.fileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return {};
    return hash.result();
}

} // namespace purrlot
