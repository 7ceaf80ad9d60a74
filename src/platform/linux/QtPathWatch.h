#pragma once

#include "core/system/SystemServices.h"

#include <QFileSystemWatcher>

namespace purrlot {

// The fallback watch of one path when no file-event stream runs: a folder reports entries
// added, removed or renamed, a file reports writes, deletion and renaming. Reports on the
// thread that made it, which runs an event loop (the main thread).
class QtPathWatch final : public PathWatch {
public:
    // Nothing when the path does not exist or cannot be watched.
    static std::unique_ptr<QtPathWatch> watch(const QString& path, std::function<void()> onChange);

private:
    QtPathWatch() = default;
    QFileSystemWatcher m_watcher;
};

PathWatchFactory qtPathWatchFactory();

} // namespace purrlot
