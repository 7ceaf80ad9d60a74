#include "core/base/PurrlotLog.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/LevelDBView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <functional>

namespace purrlot {

ClaudeAppCache::Walker& ClaudeAppCache::walker()
{
    static Walker shared;
    return shared;
}

ClaudeAppCache::Walker::Counts ClaudeAppCache::Walker::counts()
{
    std::lock_guard lock(m_lock);
    return m_counts;
}

void ClaudeAppCache::Walker::noteOnce(const QString& folder, const QString& what)
{
    if (m_noted.contains(folder + u'\n' + what)) {
        return;
    }
    m_noted.insert(folder + u'\n' + what);
    PurrlotLog::note(QStringLiteral("Claude app files: ") + folder + QStringLiteral(": ") + what);
}

QStringList ClaudeAppCache::Walker::candidates(const QString& folder)
{
    std::lock_guard lock(m_lock);
    // The folders passed in stand at <app>/IndexedDB/<origin folder>. A link may lead to
    // them from elsewhere inside the app's folder, never out of it.
    const QString app = QDir::cleanPath(folder + QStringLiteral("/../.."));
    const QString realApp = QFileInfo(app).canonicalFilePath();
    const QString realFolder = QFileInfo(folder).canonicalFilePath();
    if (realFolder.isEmpty() || realApp.isEmpty()) {
        return {};
    }
    if (!realFolder.startsWith(realApp + u'/')) {
        noteOnce(folder, QStringLiteral("a link out of the app's folder, not read"));
        return {};
    }

    struct Found {
        std::int64_t modifiedMillis;
        std::uint32_t order;
        qsizetype folder;
        QByteArray name;
    };
    std::vector<Found> found;
    QStringList folders;
    QHash<QString, Folder> walked;
    std::size_t budget = m_maxEntries;
    std::uint64_t others = 0, deeper = 0;
    bool cut = false;

    const auto take = [&](const QString& path, const std::vector<File>& files) {
        const qsizetype at = folders.size();
        folders.append(path);
        for (const File& file : files) {
            found.push_back({file.modifiedMillis, std::uint32_t(found.size()), at, file.name});
        }
    };
    const std::function<void(const QString&, int)> walk = [&](const QString& path, int depth) {
        std::optional<FolderEntries::FolderStamp> stamp;
        if (depth > 0) {
            stamp = FolderEntries::folderStamp(path, false);
            if (!stamp) {
                return; // gone since its folder was read, or no longer a folder
            }
            const auto old = m_folders.constFind(path);
            if (old != m_folders.constEnd() && old->remembered && old->stamp == *stamp) {
                walked.insert(path, *old);
                take(path, old->files);
                for (const QByteArray& name : old->folders) {
                    walk(path + u'/' + QFile::decodeName(name), depth + 1);
                }
                return;
            }
        }
        Folder fresh;
        bool settled = stamp && stamp->settled;
        bool whole = true;
        const bool listed = FolderEntries::forEach(
            path,
            [&](QByteArrayView name) {
                // A database's own files are few and hold the data: no crowd of other entries
                // may leave them out.
                if (depth == 0 && LevelDBView::isDatabaseFile(name)) {
                    return true;
                }
                if (budget == 0) {
                    whole = false;
                    return false;
                }
                --budget;
                return true;
            },
            [&](const FolderEntries::Item& item) {
                ++m_counts.looked;
                switch (item.kind) {
                case FolderEntries::Kind::file:
                    fresh.files.push_back({item.name.toByteArray(), item.modifiedMillis});
                    settled = settled && FolderEntries::isSettled(item.modifiedMillis);
                    break;
                case FolderEntries::Kind::folder:
                    if (depth < maxFolderDepth) {
                        fresh.folders.push_back(item.name.toByteArray());
                    } else {
                        ++deeper;
                    }
                    break;
                case FolderEntries::Kind::other: // links, FIFOs, sockets, devices
                    ++others;
                    break;
                }
            });
        if (!listed) {
            return;
        }
        ++m_counts.listed;
        cut = cut || !whole;
        take(path, fresh.files);
        if (depth > 0) {
            fresh.stamp = *stamp;
            // A folder changed a moment ago, or a file still being written, may change again
            // without the stamp showing it: such a folder is listed again next time.
            fresh.remembered = settled && whole;
            walked.insert(path, fresh);
        }
        for (const QByteArray& name : fresh.folders) {
            walk(path + u'/' + QFile::decodeName(name), depth + 1);
        }
    };
    walk(folder, 0);

    // Only the folders of this walk are remembered for this folder.
    const QString prefix = folder + u'/';
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        it = it.key().startsWith(prefix) ? m_folders.erase(it) : std::next(it);
    }
    m_folders.insert(walked);
    if (others > 0) {
        noteOnce(folder, QStringLiteral("links and other entries that are no files or folders "
                                        "passed over"));
    }
    if (deeper > 0) {
        noteOnce(folder, QStringLiteral("folders deeper than the app writes passed over"));
    }
    if (cut) {
        noteOnce(folder, QStringLiteral("stopped after ") + QString::number(m_maxEntries) +
                             QStringLiteral(" entries"));
    }

    const auto newer = [](const Found& a, const Found& b) {
        return a.modifiedMillis != b.modifiedMillis ? a.modifiedMillis > b.modifiedMillis
                                                    : a.order < b.order;
    };
    const std::size_t count = std::min(found.size(), std::size_t(maxCandidates));
    std::partial_sort(found.begin(), found.begin() + std::ptrdiff_t(count), found.end(), newer);
    QStringList result;
    for (std::size_t i = 0; i < count; ++i) {
        result.append(folders[found[i].folder] + u'/' + QFile::decodeName(found[i].name));
    }
    return result;
}
} // namespace purrlot
