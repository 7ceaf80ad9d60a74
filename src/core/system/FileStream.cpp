/*
 * Turns a backend's raw event batches into changes for one handler: a batch's flags fold into a
 * single rescan mark, and its paths are kept when they lie below an interesting folder. The lock
 * guards the counters alone, since the folder list and the handler are set at construction and
 * only read here.
 */
#include "core/system/FileStream.h"

#include <QFileInfo>

namespace purrlot {

FileStream::FileStream(const QStringList& interesting, Handler handler)
    : m_handler(std::move(handler))
{
    for (const QString& folder : interesting) {
        // Paths are compared as text, so links are resolved first; a folder that does not exist
        // resolves to nothing and stays as given. The final "/" keeps "/a/bc" from matching
        // "/a/b".
        const QString resolved = QFileInfo(folder).canonicalFilePath();
        m_interesting << (resolved.isEmpty() ? folder : resolved) + u'/';
    }
}

FileStream::Stats FileStream::stats() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_counts;
}

void FileStream::deliver(const QStringList& paths, const std::vector<std::uint32_t>& flags)
{
    Change change;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const std::uint32_t flag = static_cast<std::size_t>(i) < flags.size() ? flags[i] : 0;
        if (flag & rescanMask)
            change.rescan = true;
        // Tested after the rescan bits, so a marker carrying one still asks for a rescan.
        if (flag & historyDone)
            continue;
        const QString& path = paths[i];
        bool passes = m_interesting.isEmpty();
        for (const QString& prefix : m_interesting) {
            if (path.startsWith(prefix)) {
                passes = true;
                break;
            }
        }
        if (passes)
            change.paths << path;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_counts.callbacks += 1;
        m_counts.raw += paths.size();
        m_counts.kept += change.paths.size();
        if (change.rescan)
            m_counts.rescans += 1;
    }
    // Called with the lock released, so a handler may call stats() without deadlock.
    if ((change.rescan || !change.paths.isEmpty()) && m_handler)
        m_handler(change);
}

void FileStream::deliverProcessEnd()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_counts.callbacks += 1;
    }
    if (m_handler)
        m_handler(Change{{}, false, true});
}

} // namespace purrlot
