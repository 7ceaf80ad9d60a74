#pragma once

#include "core/system/FileStream.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace purrlot {

// The file-event stream on inotify. One thread of its own waits on the inotify descriptor and
// on a stop descriptor, keeps a watch on every folder below each root, and delivers the full
// paths of changed files in batches: the first event of a batch opens a window of `latency`
// seconds, and everything that arrives in it goes out in one deliver().
//
// A root that does not exist yet is watched through its nearest existing ancestor and is
// reported with rootChanged once it appears; a root deleted or moved away is reported the same
// way and waited for again. Each root is watched only as far as its reach: a link at it that
// leads out of the folder the reach names is not followed, and no folder deeper than the reach
// is watched. A root that cannot be watched (a link out, a folder this user may not read, no
// watches left) costs that root only: the nearest folder above it that can be watched stands in
// for it, so that it is picked up once it changes, and the other roots and the processes are
// watched as usual. Every root gets its own watch before any folder below a root does, and
// when the watches left are too few for every tree, a large tree costs only itself: the
// smaller trees beside it are watched whole. A folder that cannot be watched though watches
// are left (its mode shuts this user out) is tried again at the next change of the folder
// that holds it. A new folder, or one watched at last, gets its watches and is reported with
// mustScanSubfolders, since files made in it before its watch was in place were not seen. A
// kernel queue overflow is reported with kernelDropped.
//
// The same thread waits on a pidfd for each process it is asked to watch, and delivers the end
// of any at once, without the batching window. Pidfds are descriptors: past a share of the
// descriptor limit, and when none can be had (or the kernel has none), a process is looked at
// in /proc every two seconds instead, so that hundreds of sessions do not starve the rest of
// the program (fonts, files, the X connection) of descriptors.
//
// The program's own writes cannot be told apart on inotify: `ignoreSelf` is not honoured.
class InotifyFileStream final : public FileStream {
public:
    struct Limits {
        int maxWatches = 8192;      // folders watched at once, roots and ancestors included
        int maxBatchPaths = 10'000; // distinct paths in one delivery; the rest becomes a rescan
        // Pidfds open at once; below zero, a quarter of the soft limit on open descriptors.
        int maxProcessDescriptors = -1;
    };

    // Starts a stream. Without inotify it watches the processes alone (watchesFolders() is
    // false); nothing when not even that can be had.
    static std::unique_ptr<InotifyFileStream> start(const Options& options, Handler handler,
                                                    Limits limits);
    static std::unique_ptr<InotifyFileStream> start(const Options& options, Handler handler);

    // Stops the thread and closes the descriptors; no handler call runs after it returns.
    // Must not be called from the handler.
    ~InotifyFileStream() override;

    // The flags one inotify event carries into a delivery.
    static std::uint32_t flagsFor(std::uint32_t inotifyMask, bool onRoot);

    // Folders watched now; any thread.
    int watchCount() const { return m_watchCount.load(); }

    void watchProcesses(const QList<std::int32_t>& pids) override;
    bool watchesFolders() const override { return m_inotify >= 0; }

private:
    struct Watch {
        QString path;
        bool content = false;  // its entries' events are delivered
        bool ancestor = false; // it stands in for a root that does not exist yet
        bool root = false;
        int depth = 0; // levels of folders below it that are watched; below zero, all
        // Folders in it that could not be watched though watches were left (a mode that
        // shuts this user out): tried again at its next change.
        QStringList unwatched;
    };
    struct Root {
        QString given;   // absolute, as given
        QString watched; // the resolved path while it exists
        bool present = false;
        Reach reach;
        QString refusal; // why it is not watched, as last noted
    };

    InotifyFileStream(const Options& options, Handler handler, Limits limits, int inotify,
                      int stop);

    void armRoots(bool report);
    // Watches `folder`, or else the nearest folder above it that can be watched, as an
    // ancestor; its watch, or -1 when none can be had.
    int watchAbove(const QString& folder);
    // Notes once, until it changes, why a root is not watched.
    void noteRefusal(Root& root, const QString& why);
    int addWatch(const QString& path, bool followLinks);
    // Watches `folder`, a folder that is no root, and the folders below it within `depth`
    // levels, as far as the watches left allow; false when `folder` itself is not watched.
    bool addTree(const QString& folder, int depth);
    // Watches the folders below each of `tops` (each watched already, with the levels below it
    // to watch). When the watches left are too few for all, they are shared out so that a
    // large tree costs only itself: at every level the smaller trees are watched whole first,
    // and the largest get what remains.
    void fillBelow(const std::vector<std::pair<QString, int>>& tops);
    // Tries again the folders in the folder of watch `wd` that could not be watched; those
    // watched now are reported with mustScanSubfolders.
    void retryUnwatched(int wd);
    void dropTree(const QString& folder);
    void forget(int wd);

    void run();
    // Opens pidfds for the processes newly asked for and closes those no longer wanted.
    void takeWantedProcesses();
    // Looks at the processes watched without a pidfd; true when one of them ended.
    bool pollProcesses();
    int processDescriptorLimit() const;
    void readEvents();
    void handleEvent(int wd, std::uint32_t mask, const QString& name);
    void add(const QString& path, std::uint32_t flags);
    void flush();
    // The path that reports lost events: the first root.
    QString lossPath() const;

    const Limits m_limits;
    const int m_inotify;
    const int m_stop;
    const int m_wake; // the set of processes to watch changed
    const std::chrono::microseconds m_latency;

    // Touched only by the stream's thread once it runs.
    std::vector<Root> m_roots;
    std::unordered_map<int, Watch> m_watches;
    QHash<QString, int> m_byPath;
    bool m_full = false; // the last watch failed for want of watches
    int m_lastError = 0; // errno of the last watch that failed
    bool m_warnedFull = false;
    QStringList m_batchPaths;
    std::vector<std::uint32_t> m_batchFlags;
    QHash<QString, qsizetype> m_batchIndex;
    bool m_batchOverflowed = false;

    // Each watched process and its pidfd; -1 once it ended or could not be opened, so that an
    // unchanged set does not report it again.
    std::unordered_map<std::int32_t, int> m_processes;
    // The processes watched through /proc, each with its start in clock ticks after boot, so
    // that a new process given the same pid is not taken for the old one.
    std::unordered_map<std::int32_t, std::uint64_t> m_polled;
    std::chrono::steady_clock::time_point m_nextPoll;

    std::mutex m_wantedLock;
    QList<std::int32_t> m_wanted;

    std::atomic<int> m_watchCount{0};
    std::thread m_thread;
};

// Makes InotifyFileStreams for the model.
FileStreamFactory inotifyFileStreamFactory();

} // namespace purrlot
