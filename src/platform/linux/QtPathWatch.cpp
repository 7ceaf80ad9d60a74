/*
 * Wraps Qt's file watcher so that changes of a file and of a folder reach the same function.
 */
#include "platform/linux/QtPathWatch.h"

#include <QFileInfo>

namespace purrlot {

std::unique_ptr<QtPathWatch> QtPathWatch::watch(const QString& path, std::function<void()> onChange)
{
    if (!QFileInfo::exists(path))
        return nullptr;
    std::unique_ptr<QtPathWatch> watch(new QtPathWatch);
    if (!watch->m_watcher.addPath(path))
        return nullptr;
    // An empty function is accepted and the reports then go nowhere.
    auto report = [onChange = std::move(onChange)](const QString&) {
        if (onChange)
            onChange();
    };
    // The watcher is also the receiver, so the connections end with it and no report outlives the
    // QtPathWatch.
    QObject::connect(&watch->m_watcher, &QFileSystemWatcher::fileChanged, &watch->m_watcher,
                     report);
    QObject::connect(&watch->m_watcher, &QFileSystemWatcher::directoryChanged, &watch->m_watcher,
                     report);
    return watch;
}

PathWatchFactory qtPathWatchFactory()
{
    return [](const QString& path, std::function<void()> onChange) -> std::unique_ptr<PathWatch> {
        return QtPathWatch::watch(path, std::move(onChange));
    };
}

} // namespace purrlot
