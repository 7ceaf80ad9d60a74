#include "core/base/PurrlotLog.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/LevelDBView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
#include <span>

namespace purrlot {

namespace {

bool isDigits(QByteArrayView name, qsizetype longest, bool hex)
{
    return !name.isEmpty() && name.size() <= longest &&
           std::all_of(name.begin(), name.end(), [hex](char c) {
               return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f');
           });
}

// The names the app gives what it writes at each level below one of its IndexedDB folders: a
// database's files at the top of its LevelDB folder; in the blob folder, a folder per database
// (its number), in it a folder per 256 blobs (two hex digits), and in that the blobs (each its
// number in hex).
bool isAppsOwn(QByteArrayView name, int depth)
{
    switch (depth) {
    case 0:
        return LevelDBView::isDatabaseFile(name) || isDigits(name, 20, false);
    case 1:
        return name.size() == 2 && isDigits(name, 2, true);
    default:
        return isDigits(name, 16, true);
    }
}

// Of a folder's files, those that can be among a walk's newest: no more than a walk gives, each
// ahead of the rest of its folder by its date, or by its place where dates are equal, which it
// stays in the walk's order too. The others are not kept, as a crowd of them would hold memory
// for nothing. `keepOwn` keeps the app's own files whatever their dates.
template <typename Folder> void keepNewest(Folder& folder, bool keepOwn)
{
    const std::size_t from = keepOwn ? folder.ownFiles : 0;
    const std::size_t most = ClaudeAppCache::maxCandidates;
    if (folder.files.size() - from <= most) {
        return;
    }
    std::vector<std::size_t> order(folder.files.size() - from);
    std::iota(order.begin(), order.end(), from);
    std::partial_sort(order.begin(), order.begin() + std::ptrdiff_t(most), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          const auto& x = folder.files[a];
                          const auto& y = folder.files[b];
                          return x.modifiedMillis != y.modifiedMillis
                                     ? x.modifiedMillis > y.modifiedMillis
                                     : a < b;
                      });
    order.resize(most);
    std::sort(order.begin(), order.end());
    auto files = std::move(folder.files);
    folder.files.assign(std::make_move_iterator(files.begin()),
                        std::make_move_iterator(files.begin() + std::ptrdiff_t(from)));
    std::size_t own = from;
    for (const std::size_t i : order) {
        own += i < folder.ownFiles && i >= from ? 1 : 0;
        folder.files.push_back(std::move(files[i]));
    }
    folder.files.shrink_to_fit();
    folder.ownFiles = own;
}

} // namespace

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

    const auto take = [&](const QString& path, std::span<const File> files) {
        const qsizetype at = folders.size();
        folders.append(path);
        for (const File& file : files) {
            found.push_back({file.modifiedMillis, std::uint32_t(found.size()), at, file.name});
        }
    };
    std::function<void(const QString&, int)> walk;
    // A remembered folder's entries count against the cap as they did when it was listed, so
    // that what the walks remember stays within it.
    const auto charge = [&](std::size_t entries) { budget -= std::min(budget, entries); };
    // A remembered folder, in the order a fresh walk of it takes.
    const auto takeInOrder = [&](const QString& path, int depth, const Folder& folder) {
        const std::span<const File> files(folder.files);
        charge(folder.ownEntries);
        take(path, files.first(folder.ownFiles));
        for (std::size_t i = 0; i < folder.folders.size(); ++i) {
            if (i == folder.ownFolders) {
                charge(folder.otherEntries);
                take(path, files.subspan(folder.ownFiles));
            }
            walk(path + u'/' + QFile::decodeName(folder.folders[i]), depth + 1);
        }
        if (folder.ownFolders == folder.folders.size()) {
            charge(folder.otherEntries);
            take(path, files.subspan(folder.ownFiles));
        }
    };
    // The top's own files as they are now: a database's files grow in place, which leaves
    // the folder's stamp as it was.
    const auto lookAgain = [&](const QString& path, Folder& folder) {
        std::vector<QByteArray> names;
        for (std::size_t i = 0; i < folder.ownFiles; ++i) {
            names.push_back(folder.files[i].name);
        }
        std::vector<File> own;
        FolderEntries::lookAgain(path, names, [&](const FolderEntries::Item& item) {
            ++m_counts.looked;
            if (item.kind == FolderEntries::Kind::file) {
                own.push_back({item.name.toByteArray(), item.modifiedMillis});
            }
        });
        folder.files.erase(folder.files.begin(),
                           folder.files.begin() + std::ptrdiff_t(folder.ownFiles));
        folder.files.insert(folder.files.begin(), own.begin(), own.end());
        folder.ownFiles = own.size();
    };
    walk = [&](const QString& path, int depth) {
        // The top was found inside the app's folder, through any link; below it, links are
        // not followed.
        const std::optional<FolderEntries::FolderStamp> stamp =
            FolderEntries::folderStamp(path, depth == 0);
        if (!stamp) {
            return; // gone since its folder was read, or no longer a folder
        }
        if (const auto old = m_folders.constFind(path);
            old != m_folders.constEnd() && old->remembered && old->stamp == *stamp) {
            Folder folder = *old;
            if (depth == 0 && folder.ownFiles > 0) {
                lookAgain(path, folder);
            }
            cut = cut || folder.capped;
            walked.insert(path, folder);
            takeInOrder(path, depth, folder);
            return;
        }
        Folder fresh;
        std::size_t entriesLeft = budget;
        bool settled = stamp->settled;
        bool whole = true;
        // The entries the app writes are walked first, their folders included, and the rest
        // with what the cap leaves: a crowd of other entries beside them never costs their
        // place. Files of equal date thus come in the order of the two passes.
        const auto pass = [&](bool own) {
            const bool listed = FolderEntries::forEach(
                path,
                [&](QByteArrayView name) {
                    if (isAppsOwn(name, depth) != own) {
                        return false;
                    }
                    // A database's own files and its folders in the blob folder are few and
                    // hold the data: they count, but no crowd of other entries may leave them
                    // out.
                    if (depth == 0 && own) {
                        budget -= budget > 0 ? 1 : 0;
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
                        // The top's own files are looked at again each walk; the others' dates
                        // are taken as they stand now.
                        settled = settled && ((depth == 0 && own) ||
                                              FolderEntries::isSettled(item.modifiedMillis));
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
            return listed;
        };
        if (!pass(true)) {
            return;
        }
        ++m_counts.listed;
        fresh.ownFiles = fresh.files.size();
        fresh.ownFolders = fresh.folders.size();
        fresh.ownEntries = entriesLeft - budget;
        take(path, {fresh.files.begin(), fresh.files.end()});
        for (const QByteArray& name : fresh.folders) {
            walk(path + u'/' + QFile::decodeName(name), depth + 1);
        }
        entriesLeft = budget;
        if (!pass(false)) {
            return;
        }
        cut = cut || !whole;
        fresh.otherEntries = entriesLeft - budget;
        take(path, {fresh.files.begin() + std::ptrdiff_t(fresh.ownFiles), fresh.files.end()});
        keepNewest(fresh, depth == 0);
        fresh.stamp = *stamp;
        // A folder changed a moment ago, or a file still being written, may change again
        // without the stamp showing it: such a folder is listed again next time. One the cap
        // cut short is not: listing it again would only meet the cap again.
        fresh.remembered = settled;
        fresh.capped = !whole;
        walked.insert(path, fresh);
        for (std::size_t i = fresh.ownFolders; i < fresh.folders.size(); ++i) {
            walk(path + u'/' + QFile::decodeName(fresh.folders[i]), depth + 1);
        }
    };
    walk(folder, 0);

    // Only the folders of this walk are remembered for this folder.
    const QString prefix = folder + u'/';
    for (auto it = m_folders.begin(); it != m_folders.end();) {
        it =
            it.key() == folder || it.key().startsWith(prefix) ? m_folders.erase(it) : std::next(it);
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
