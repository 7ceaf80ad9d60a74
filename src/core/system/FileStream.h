#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace purrlot {

// A stream of file-system events over a set of folders, delivered in filtered batches with a
// mark that asks for a rescan; where the backend can, it also tells when one of a set of
// processes (the sessions' own) ends, which no file says when the process is killed. This class
// holds the filtering and the counters; a backend of the platform layer (inotify on Linux) watches
// the folders and calls deliver() on its own thread, one batch at a time.
class FileStream {
public:
    struct Change {
        QStringList paths;         // the kept changed paths of one delivery, in order
        bool rescan = false;       // events were lost or a root changed: read the folders whole
        bool processEnded = false; // a watched process ended (no paths come with it)
        bool operator==(const Change&) const = default;
    };

    struct Stats {
        qint64 callbacks = 0; // deliveries from the backend
        qint64 raw = 0;       // paths received, before filtering
        qint64 kept = 0;      // paths that passed the filter
        qint64 rescans = 0;   // deliveries that asked for a rescan
        bool operator==(const Stats&) const = default;
    };

    // Flags of one event, as a backend reports them.
    enum Flag : std::uint32_t {
        mustScanSubfolders = 0x01, // a folder appeared or changed whole: scan below it
        userDropped = 0x02,        // events were lost in our process
        kernelDropped = 0x04,      // events were lost in the kernel (queue overflow)
        historyDone = 0x10,        // a marker, not a change: its path is dropped
        rootChanged = 0x20,        // a watched root was created, deleted or moved
    };
    static constexpr std::uint32_t rescanMask = 0x27;

    using Handler = std::function<void(const Change&)>;

    // How far a watch on one root reaches: as far as the root's reader reads, so that a link
    // or a deep tree in another tool's folder costs no more watches than it costs reads.
    struct Reach {
        // A root that resolves (through a link) to a folder outside this one is not watched;
        // empty: a link may lead anywhere.
        QString within;
        // Levels of folders below the root that are watched; below zero, all.
        int depth = -1;
        bool operator==(const Reach&) const = default;
    };

    struct Options {
        QStringList roots;           // folders to watch, as given (they need not exist)
        QHash<QString, Reach> reach; // by root as given; a root without one reaches everywhere
        QStringList interesting;     // folders whose paths pass the filter; empty lets all pass
        double latency = 0.2;        // seconds a backend batches events for
        bool ignoreSelf = true;      // drop events caused by this process where the backend can
    };

    virtual ~FileStream() = default;

    // A copy of the counters; any thread.
    Stats stats() const;

    // The processes to watch for their end from now on, replacing the last set; the end of any
    // comes as a change with `processEnded`. Any thread. A backend that cannot watch processes
    // ignores it.
    virtual void watchProcesses(const QList<std::int32_t>& pids) { Q_UNUSED(pids); }

    // False for a backend that could not watch the folders and watches the processes alone:
    // the folders then need watches of their own.
    virtual bool watchesFolders() const { return true; }

    // Filters one batch (`flags` has one word per path) and calls the handler with what is
    // kept, when anything is kept or a rescan is asked for.
    void deliver(const QStringList& paths, const std::vector<std::uint32_t>& flags);

protected:
    FileStream(const QStringList& interesting, Handler handler);

    // Tells the handler that a watched process ended.
    void deliverProcessEnd();

private:
    QStringList m_interesting; // each a canonical path ending in "/"
    Handler m_handler;
    mutable std::mutex m_lock;
    Stats m_counts;
};

// Starts a stream, or gives nothing when it cannot start.
using FileStreamFactory =
    std::function<std::unique_ptr<FileStream>(const FileStream::Options&, FileStream::Handler)>;

} // namespace purrlot
