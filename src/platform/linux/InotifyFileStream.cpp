#include "platform/linux/InotifyFileStream.h"

#include "core/base/PurrlotLog.h"
#include "platform/linux/ProcProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace purrlot {

namespace {

Q_LOGGING_CATEGORY(lcStream, "purrlot.filestream")

constexpr std::uint32_t watchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM |
                                    IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_EXCL_UNLINK;
constexpr std::uint32_t selfGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
constexpr std::uint32_t appeared = IN_CREATE | IN_MOVED_TO;

// Reads taken per wake-up before the batch deadline is looked at again.
constexpr int readsPerWake = 16;
// Times a missing root's ancestor is looked for again when folders keep appearing under it.
constexpr int ancestorTries = 16;
// How often the processes without a pidfd are looked at.
constexpr std::chrono::seconds processPollInterval{2};

// The wider of two reaches, where below zero reaches everywhere.
int wider(int a, int b)
{
    return a < 0 || b < 0 ? -1 : std::max(a, b);
}

// The nearest folder above `path` (or `path` itself) that exists now.
QString nearestExisting(const QString& path)
{
    QString at = path;
    while (!QFileInfo::exists(at)) {
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    return at;
}

} // namespace

InotifyFileStream::InotifyFileStream(const Options& options, Handler handler, Limits limits,
                                     int inotify, int stop)
    : FileStream(options.interesting, std::move(handler)), m_limits(limits), m_inotify(inotify),
      m_stop(stop), m_wake(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      m_latency(std::chrono::microseconds(qint64(std::max(0.0, options.latency) * 1e6)))
{
    QStringList seen;
    for (const QString& given : options.roots) {
        const QString absolute = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
        if (seen.contains(absolute))
            continue;
        seen << absolute;
        m_roots.push_back(Root{absolute, {}, false, options.reach.value(given), {}});
    }
}

std::unique_ptr<InotifyFileStream> InotifyFileStream::start(const Options& options, Handler handler,
                                                            Limits limits)
{
    // Without inotify (no instance left to this user, a kernel without it) the processes are
    // still watched here, and the folders are left to the caller's own watches.
    const int inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify < 0)
        qCWarning(lcStream) << "inotify unavailable:" << std::strerror(errno)
                            << "- watching the session processes alone";
    const int stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (stop < 0) {
        if (inotify >= 0)
            ::close(inotify);
        return nullptr;
    }
    std::unique_ptr<InotifyFileStream> stream(
        new InotifyFileStream(options, std::move(handler), limits, inotify, stop));
    if (stream->m_wake < 0)
        return nullptr;
    if (stream->watchesFolders())
        stream->armRoots(false);
    stream->m_thread = std::thread(&InotifyFileStream::run, stream.get());
    return stream;
}

std::unique_ptr<InotifyFileStream> InotifyFileStream::start(const Options& options, Handler handler)
{
    return start(options, std::move(handler), Limits{});
}

InotifyFileStream::~InotifyFileStream()
{
    const std::uint64_t one = 1;
    if (m_thread.joinable()) {
        while (::write(m_stop, &one, sizeof one) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (const auto& [pid, fd] : m_processes) {
        if (fd >= 0)
            ::close(fd);
    }
    if (m_wake >= 0)
        ::close(m_wake);
    ::close(m_stop);
    if (m_inotify >= 0)
        ::close(m_inotify);
}

void InotifyFileStream::watchProcesses(const QList<std::int32_t>& pids)
{
    {
        std::lock_guard<std::mutex> guard(m_wantedLock);
        m_wanted = pids;
    }
    const std::uint64_t one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void InotifyFileStream::takeWantedProcesses()
{
    std::uint64_t count = 0;
    while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
    }
    QList<std::int32_t> wanted;
    {
        std::lock_guard<std::mutex> guard(m_wantedLock);
        wanted = m_wanted;
    }
    for (auto it = m_processes.begin(); it != m_processes.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        if (it->second >= 0)
            ::close(it->second);
        it = m_processes.erase(it);
    }
    std::erase_if(m_polled, [&](const auto& entry) { return !wanted.contains(entry.first); });
    const int limit = processDescriptorLimit();
    int open = int(std::count_if(m_processes.begin(), m_processes.end(),
                                 [](const auto& entry) { return entry.second >= 0; }));
    bool ended = false;
    for (const std::int32_t pid : wanted) {
        if (pid <= 0 || m_processes.count(pid) || m_polled.count(pid))
            continue;
        int fd = -1;
        if (open < limit) {
            fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
            // Gone between the read that named it and now: that read is already out of date.
            if (fd < 0 && errno == ESRCH) {
                ended = true;
                m_processes.emplace(pid, -1);
                continue;
            }
        }
        if (fd >= 0) {
            ++open;
            m_processes.emplace(pid, fd);
            continue;
        }
        // No pidfd to spare (or none to be had): its entry in /proc tells instead.
        if (const std::optional<ProcProcessTable::Stat> stat = ProcProcessTable::liveStat(pid)) {
            if (m_polled.empty())
                m_nextPoll = std::chrono::steady_clock::now() + processPollInterval;
            m_polled.emplace(pid, stat->startTicks);
        } else {
            ended = true;
            m_processes.emplace(pid, -1);
        }
    }
    if (ended)
        deliverProcessEnd();
}

int InotifyFileStream::processDescriptorLimit() const
{
    if (m_limits.maxProcessDescriptors >= 0)
        return m_limits.maxProcessDescriptors;
    // A quarter of the soft limit, read each time: the limit may be raised or lowered.
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    const rlim_t soft = limit.rlim_cur == RLIM_INFINITY ? rlim_t(INT32_MAX) : limit.rlim_cur;
    return int(std::min<rlim_t>(soft / 4, rlim_t(INT32_MAX)));
}

bool InotifyFileStream::pollProcesses()
{
    bool ended = false;
    for (auto it = m_polled.begin(); it != m_polled.end();) {
        const std::optional<ProcProcessTable::Stat> stat = ProcProcessTable::liveStat(it->first);
        if (stat && stat->startTicks == it->second) {
            ++it;
            continue;
        }
        // Kept with no descriptor, so that an unchanged set does not report it again.
        m_processes.emplace(it->first, -1);
        it = m_polled.erase(it);
        ended = true;
    }
    return ended;
}

std::uint32_t InotifyFileStream::flagsFor(std::uint32_t inotifyMask, bool onRoot)
{
    std::uint32_t flags = 0;
    if (inotifyMask & IN_Q_OVERFLOW)
        flags |= kernelDropped;
    if (onRoot && (inotifyMask & selfGone))
        flags |= rootChanged;
    if ((inotifyMask & IN_ISDIR) && (inotifyMask & appeared))
        flags |= mustScanSubfolders;
    return flags;
}

// Watches every root that exists and has no watch yet, and for every other root the nearest
// folder above it that can be watched; watches of ancestors no longer needed are dropped.
void InotifyFileStream::armRoots(bool report)
{
    // Every root's own folder first, then what lies below them, so that no tree, however
    // large, leaves another root without its watch.
    std::vector<int> ancestors;
    std::vector<std::pair<QString, int>> below;
    for (Root& root : m_roots) {
        for (int tries = 0; !root.present && tries < ancestorTries; ++tries) {
            const QFileInfo info(root.given);
            const QString resolved = info.canonicalFilePath();
            if (!resolved.isEmpty()) {
                const QString within = root.reach.within.isEmpty()
                                           ? QString()
                                           : QFileInfo(root.reach.within).canonicalFilePath();
                // A bound that cannot be resolved lets nothing through.
                if (!root.reach.within.isEmpty() &&
                    (within.isEmpty() || !resolved.startsWith(within + u'/'))) {
                    noteRefusal(root, QStringLiteral("a link out of its source's folder"));
                } else {
                    if (const int wd = addWatch(resolved, true); wd >= 0) {
                        Watch& watch = m_watches[wd];
                        watch.content = watch.root = true;
                        if (info.isDir()) {
                            watch.depth = root.reach.depth;
                            below.emplace_back(resolved, root.reach.depth);
                        }
                    }
                    if (m_byPath.contains(resolved)) {
                        root.watched = resolved;
                        root.present = true;
                        root.refusal.clear();
                        if (report)
                            add(resolved, rootChanged);
                        break;
                    }
                    noteRefusal(root, m_full ? QStringLiteral("no watches left")
                                             : QString::fromLocal8Bit(std::strerror(m_lastError)));
                }
                // The folder that holds it tells when it changes (a new link, a new mode).
                if (const int wd = watchAbove(QFileInfo(root.given).path()); wd >= 0)
                    ancestors.push_back(wd);
                break;
            }
            const QString above = nearestExisting(root.given);
            const int wd = watchAbove(above);
            if (wd < 0)
                break;
            // The ancestor may have gained the next folder down before its watch was in place.
            if (nearestExisting(root.given) == above) {
                ancestors.push_back(wd);
                break;
            }
        }
    }
    fillBelow(below);
    std::vector<int> unneeded;
    for (auto& [wd, watch] : m_watches) {
        if (!watch.ancestor || std::find(ancestors.begin(), ancestors.end(), wd) != ancestors.end())
            continue;
        watch.ancestor = false;
        if (!watch.content)
            unneeded.push_back(wd);
    }
    for (int wd : unneeded) {
        ::inotify_rm_watch(m_inotify, wd);
        forget(wd);
    }
}

int InotifyFileStream::watchAbove(const QString& folder)
{
    QString at = folder;
    for (;;) {
        const QString resolved = QFileInfo(at).canonicalFilePath();
        const int wd = resolved.isEmpty() ? -1 : addWatch(resolved, true);
        if (wd >= 0) {
            m_watches[wd].ancestor = true;
            return wd;
        }
        const QString up = QFileInfo(at).path();
        if (up == at || m_full)
            return -1;
        at = up;
    }
}

void InotifyFileStream::noteRefusal(Root& root, const QString& why)
{
    if (root.refusal == why)
        return;
    root.refusal = why;
    PurrlotLog::note(QStringLiteral("file stream: ") + root.given +
                     QStringLiteral(" not watched: ") + why);
}

int InotifyFileStream::addWatch(const QString& path, bool followLinks)
{
    if (const auto it = m_byPath.constFind(path); it != m_byPath.constEnd())
        return *it;
    m_full = false;
    if (int(m_watches.size()) >= m_limits.maxWatches) {
        m_full = true;
        if (!m_warnedFull)
            qCWarning(lcStream) << "watch limit reached; folders below" << path
                                << "are not watched";
        m_warnedFull = true;
        return -1;
    }
    const std::uint32_t mask =
        watchMask | (followLinks ? 0u : std::uint32_t(IN_DONT_FOLLOW | IN_ONLYDIR));
    const int wd = ::inotify_add_watch(m_inotify, QFile::encodeName(path).constData(), mask);
    if (wd < 0) {
        m_lastError = errno;
        m_full = errno == ENOSPC;
        if (m_full && !m_warnedFull)
            qCWarning(lcStream) << "the system's inotify watch limit is reached at" << path;
        m_warnedFull = m_warnedFull || m_full;
        return -1;
    }
    // The same folder reached by another path keeps the watch, and the path, it already has.
    if (m_watches.find(wd) == m_watches.end()) {
        m_watches[wd] = Watch{path};
        m_byPath.insert(path, wd);
    }
    m_watchCount = int(m_watches.size());
    return wd;
}

bool InotifyFileStream::addTree(const QString& folder, int depth)
{
    const int wd = addWatch(folder, false);
    if (wd < 0) {
        // Shut out rather than crowded out: its folder's next change tries it again.
        const auto above = m_watches.find(m_byPath.value(QFileInfo(folder).path(), -1));
        const QString name = QFileInfo(folder).fileName();
        if (!m_full && above != m_watches.end() && above->second.content &&
            !above->second.unwatched.contains(name))
            above->second.unwatched << name;
        return false;
    }
    Watch& watch = m_watches[wd];
    watch.content = true;
    watch.depth = wider(watch.depth, depth);
    fillBelow({{folder, depth}});
    return true;
}

void InotifyFileStream::fillBelow(const std::vector<std::pair<QString, int>>& tops)
{
    struct Node {
        QString path;
        int levels = 0;           // levels below it to watch
        std::size_t parent = 0;   // its index; a top is its own
        std::size_t size = 1;     // folders in its tree, itself included
        std::vector<std::size_t> children;
    };
    const int left = m_limits.maxWatches - int(m_watches.size());
    if (tops.empty() || left <= 0)
        return;
    // The trees, breadth first; none is listed further than the watches left could cover.
    std::vector<Node> nodes;
    std::vector<std::size_t> topNodes;
    for (const auto& [path, levels] : tops) {
        const std::size_t first = nodes.size();
        topNodes.push_back(first);
        nodes.push_back({path, levels, first});
        for (std::size_t i = first; i < nodes.size(); ++i) {
            if (nodes[i].levels == 0)
                continue;
            const QString at = nodes[i].path;
            const int levelsBelow = nodes[i].levels < 0 ? -1 : nodes[i].levels - 1;
            const QStringList names = QDir(at).entryList(QDir::Dirs | QDir::NoDotAndDotDot |
                                                         QDir::Hidden | QDir::NoSymLinks);
            for (const QString& name : names) {
                if (nodes.size() - first > std::size_t(left))
                    break;
                nodes[i].children.push_back(nodes.size());
                nodes.push_back({at + u'/' + name, levelsBelow, i});
            }
        }
    }
    // Children come after their parents, so sizes add up from the end.
    for (std::size_t i = nodes.size(); i-- > 0;) {
        if (nodes[i].parent != i)
            nodes[nodes[i].parent].size += nodes[i].size;
    }
    // Shares `budget` among the trees of `group`: each gets at most its size, the smaller
    // first, and none more than an even share of what the smaller ones left.
    std::vector<std::size_t> share(nodes.size(), 0);
    const auto shareOut = [&](std::vector<std::size_t> group, std::size_t budget) {
        std::stable_sort(group.begin(), group.end(), [&](std::size_t a, std::size_t b) {
            return nodes[a].size < nodes[b].size;
        });
        for (std::size_t i = 0; i < group.size(); ++i) {
            const std::size_t even = budget / (group.size() - i);
            share[group[i]] = std::min(nodes[group[i]].size, even);
            budget -= share[group[i]];
        }
    };
    // The tops are watched already: what is left goes to the trees below them.
    std::vector<std::size_t> below;
    for (const std::size_t top : topNodes) {
        nodes[top].size -= 1;
        below.push_back(top);
    }
    shareOut(below, std::size_t(left));
    for (const std::size_t top : topNodes)
        shareOut(nodes[top].children, share[top]);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const Node& node = nodes[i];
        if (node.parent == i || share[i] == 0)
            continue;
        const int wd = addWatch(node.path, false);
        if (wd < 0) {
            if (m_full)
                return;
            // Shut out, or gone meanwhile: its folder's next change tries it again.
            const auto above = m_watches.find(m_byPath.value(nodes[node.parent].path, -1));
            const QString name = QFileInfo(node.path).fileName();
            if (above != m_watches.end() && !above->second.unwatched.contains(name))
                above->second.unwatched << name;
            continue;
        }
        Watch& watch = m_watches[wd];
        watch.content = true;
        watch.depth = wider(watch.depth, node.levels);
        shareOut(node.children, share[i] - 1);
    }
}

void InotifyFileStream::retryUnwatched(int wd)
{
    const auto it = m_watches.find(wd);
    if (it == m_watches.end() || it->second.unwatched.isEmpty())
        return;
    const QString folder = it->second.path;
    const int levels = it->second.depth < 0 ? -1 : it->second.depth - 1;
    const QStringList names = std::exchange(it->second.unwatched, {});
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        const QFileInfo info(path);
        if (!info.isDir() || info.isSymLink())
            continue;
        if (addTree(path, levels))
            add(path, mustScanSubfolders);
    }
}

// Drops the watches of a folder and everything below it; a root among them is reported as
// changed and waited for again.
void InotifyFileStream::dropTree(const QString& folder)
{
    const QString inside = folder + u'/';
    for (Root& root : m_roots) {
        if (root.present && (root.watched == folder || root.watched.startsWith(inside))) {
            root.present = false;
            add(root.watched, rootChanged);
        }
    }
    std::vector<int> gone;
    for (const auto& [wd, watch] : m_watches) {
        if (watch.path == folder || watch.path.startsWith(inside))
            gone.push_back(wd);
    }
    for (int wd : gone) {
        ::inotify_rm_watch(m_inotify, wd);
        forget(wd);
    }
}

void InotifyFileStream::forget(int wd)
{
    const auto it = m_watches.find(wd);
    if (it == m_watches.end())
        return;
    if (m_byPath.value(it->second.path, -1) == wd)
        m_byPath.remove(it->second.path);
    m_watches.erase(it);
    m_watchCount = int(m_watches.size());
}

void InotifyFileStream::run()
{
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> deadline;
    std::vector<pollfd> fds;
    std::vector<std::int32_t> polledPids;  // the process of each pidfd in fds, past the first three
    for (;;) {
        // Without inotify its slot holds -1, which poll passes over.
        fds.assign({{m_inotify, POLLIN, 0}, {m_stop, POLLIN, 0}, {m_wake, POLLIN, 0}});
        polledPids.clear();
        for (const auto& [pid, fd] : m_processes) {
            if (fd >= 0) {
                fds.push_back({fd, POLLIN, 0});
                polledPids.push_back(pid);
            }
        }
        // The batch deadline, or the next look at the processes without a pidfd if sooner.
        std::optional<Clock::time_point> wakeAt = deadline;
        if (!m_polled.empty() && (!wakeAt || m_nextPoll < *wakeAt))
            wakeAt = m_nextPoll;
        int timeout = -1;
        if (wakeAt) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*wakeAt - Clock::now());
            timeout = int(std::max<std::int64_t>(0, left.count()));
        }
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), timeout);
        if (ready < 0 && errno != EINTR)
            return;
        if (ready > 0 && fds[1].revents != 0)
            return;
        if (ready > 0 && (fds[0].revents & POLLIN))
            readEvents();
        if (ready > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)))
            return;
        if (ready > 0) {
            // The set asked for first: a process no longer asked for is not told of, even
            // when it ended in the same wake as the ask that dropped it.
            if (fds[2].revents & POLLIN)
                takeWantedProcesses();
            // A pidfd turns readable when its process ends: one delivery for all that did.
            bool ended = false;
            for (std::size_t i = 3; i < fds.size(); ++i) {
                if (fds[i].revents == 0)
                    continue;
                const auto it = m_processes.find(polledPids[i - 3]);
                if (it != m_processes.end() && it->second == fds[i].fd) {
                    ::close(it->second);
                    it->second = -1;
                    ended = true;
                }
            }
            if (ended)
                deliverProcessEnd();
        }
        if (!m_polled.empty() && Clock::now() >= m_nextPoll) {
            m_nextPoll = Clock::now() + processPollInterval;
            if (pollProcesses())
                deliverProcessEnd();
        }
        if (!deadline && (!m_batchPaths.isEmpty() || m_batchOverflowed))
            deadline = Clock::now() + m_latency;
        if (deadline && Clock::now() >= *deadline) {
            flush();
            deadline.reset();
        }
    }
}

void InotifyFileStream::readEvents()
{
    alignas(inotify_event) char buffer[64 * 1024];
    for (int reads = 0; reads < readsPerWake; ++reads) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const ssize_t size = ssize_t(sizeof(inotify_event)) + ssize_t(event->len);
            if (at + size > got)
                break;
            const QString name =
                event->len ? QFile::decodeName(QByteArray(
                                 event->name, qsizetype(::strnlen(event->name, event->len))))
                           : QString();
            handleEvent(event->wd, event->mask, name);
            at += size;
        }
    }
}

void InotifyFileStream::handleEvent(int wd, std::uint32_t mask, const QString& name)
{
    if (mask & IN_Q_OVERFLOW) {
        add(lossPath(), flagsFor(mask, false));
        return;
    }
    const auto it = m_watches.find(wd);
    if (it == m_watches.end())
        return;
    const Watch watch = it->second;
    const QString path = name.isEmpty() ? watch.path : watch.path + u'/' + name;

    if (mask & selfGone) {
        if (watch.root) {
            // Whatever is below a root that went away no longer lies where its watches say.
            add(watch.path, flagsFor(mask, true));
            dropTree(watch.path);
            armRoots(true);
        } else if ((mask & IN_IGNORED) || ((mask & IN_MOVE_SELF) && !watch.content)) {
            // A moved folder inside the tree is dropped when its parent reports the move.
            ::inotify_rm_watch(m_inotify, wd);
            forget(wd);
            if (watch.ancestor)
                armRoots(true);
        }
        return;
    }
    // A root may appear below an ancestor, or turn readable or be replaced in the folder that
    // stands in for it.
    if (watch.ancestor && (mask & (appeared | IN_ATTRIB)))
        armRoots(true);
    if (!watch.content)
        return;
    if ((mask & IN_ISDIR) && (mask & IN_MOVED_FROM)) {
        dropTree(path);
        armRoots(true);
    }
    if ((mask & IN_ISDIR) && (mask & appeared) && watch.depth != 0)
        addTree(path, watch.depth < 0 ? watch.depth : watch.depth - 1);
    add(path, flagsFor(mask, false));
    retryUnwatched(wd);
}

void InotifyFileStream::add(const QString& path, std::uint32_t flags)
{
    if (const auto it = m_batchIndex.constFind(path); it != m_batchIndex.constEnd()) {
        m_batchFlags[std::size_t(*it)] |= flags;
        return;
    }
    if (m_batchPaths.size() >= m_limits.maxBatchPaths) {
        m_batchOverflowed = true;
        return;
    }
    m_batchIndex.insert(path, m_batchPaths.size());
    m_batchPaths << path;
    m_batchFlags.push_back(flags);
}

QString InotifyFileStream::lossPath() const
{
    if (m_roots.empty())
        return QStringLiteral("/");
    const Root& first = m_roots.front();
    return first.present ? first.watched : first.given;
}

void InotifyFileStream::flush()
{
    if (m_batchOverflowed) {
        m_batchPaths << lossPath();
        m_batchFlags.push_back(userDropped);
    }
    const QStringList paths = std::exchange(m_batchPaths, {});
    const std::vector<std::uint32_t> flags = std::exchange(m_batchFlags, {});
    m_batchIndex.clear();
    m_batchOverflowed = false;
    deliver(paths, flags);
}

FileStreamFactory inotifyFileStreamFactory()
{
    return [](const FileStream::Options& options,
              FileStream::Handler handler) -> std::unique_ptr<FileStream> {
        return InotifyFileStream::start(options, std::move(handler));
    };
}

} // namespace purrlot
