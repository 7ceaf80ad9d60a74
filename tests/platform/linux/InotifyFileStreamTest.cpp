#include "platform/linux/InotifyFileStream.h"

#include "support/SleepChild.h"
#include "support/TempHome.h"
#include "support/Wait.h"
#include "support/WithoutFileRights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace purrlot;
using namespace std::chrono_literals;

namespace {

// How long a delivery may take on a busy machine; a wait ends as soon as it comes.
constexpr std::chrono::milliseconds patience = 60s;

// Collects deliveries made on the stream's thread and lets the test wait for one.
class Collector {
public:
    FileStream::Handler handler()
    {
        return [this](const FileStream::Change& change) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_changes.push_back(change);
            m_arrived.notify_all();
        };
    }

    // Waits until a delivery holds `path` (with the rescan mark when `rescan`); false after
    // `limit` without one.
    bool waitFor(const QString& path, bool rescan = false,
                 std::chrono::milliseconds limit = patience)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_arrived.wait_for(guard, limit, [&] {
            for (const FileStream::Change& change : m_changes) {
                if (change.paths.contains(path) && (!rescan || change.rescan))
                    return true;
            }
            return false;
        });
    }

    // Waits until the deliveries hold `count` process ends.
    bool waitForProcessEnds(int count, std::chrono::milliseconds limit = patience)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        return m_arrived.wait_for(guard, limit, [&] { return processEnds() >= count; });
    }

    int processEndCount() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return processEnds();
    }

    std::vector<FileStream::Change> changes() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_changes;
    }

    void clear()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_changes.clear();
    }

private:
    int processEnds() const
    {
        return int(
            std::count_if(m_changes.begin(), m_changes.end(), [](const FileStream::Change& change) {
                return change.processEnded && change.paths.isEmpty();
            }));
    }

    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<FileStream::Change> m_changes;
};

FileStream::Options over(const QStringList& roots, double latency = 0.2)
{
    FileStream::Options options;
    options.roots = roots;
    options.latency = latency;
    return options;
}

void writeFile(const QString& path, const QByteArray& bytes = "x\n")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append)) << path.toStdString();
    file.write(bytes);
}

// Many `sleep` children at the cost of no descriptor in this process (SleepChild holds
// pipes); killed and collected when they go out of scope.
class SleepChildren {
public:
    explicit SleepChildren(int count)
    {
        for (int i = 0; i < count; ++i) {
            char sleep[] = "sleep";
            char seconds[] = "120";
            char* arguments[] = {sleep, seconds, nullptr};
            pid_t pid = 0;
            if (::posix_spawnp(&pid, "sleep", nullptr, nullptr, arguments, environ) == 0)
                m_pids << std::int32_t(pid);
        }
    }
    ~SleepChildren()
    {
        for (const std::int32_t pid : m_pids)
            end(pid);
    }
    SleepChildren(const SleepChildren&) = delete;
    SleepChildren& operator=(const SleepChildren&) = delete;

    const QList<std::int32_t>& pids() const { return m_pids; }
    // Kills the child and collects it, so that it is gone from /proc.
    void end(std::int32_t pid)
    {
        if (!m_pids.contains(pid) || m_ended.contains(pid))
            return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        m_ended << pid;
    }

private:
    QList<std::int32_t> m_pids;
    QList<std::int32_t> m_ended;
};

// The processes this process holds a pidfd for, as /proc/self/fdinfo tells.
QList<std::int32_t> pidfdProcesses()
{
    QList<std::int32_t> pids;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& name : fds.entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[64] = {};
        const QByteArray link = QFile::encodeName(fds.filePath(name));
        const ssize_t n = ::readlink(link.constData(), target, sizeof target - 1);
        if (n <= 0 || QByteArrayView(target, n) != "anon_inode:[pidfd]")
            continue;
        QFile info(QStringLiteral("/proc/self/fdinfo/") + name);
        if (!info.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : info.readAll().split('\n')) {
            if (line.startsWith("Pid:"))
                pids << line.mid(4).trimmed().toInt();
        }
    }
    return pids;
}

// Folders are compared resolved: the temporary folder may lie behind a symbolic link.
QString resolved(const QString& path)
{
    return QFileInfo(path).canonicalFilePath();
}

// Moves a new file into `folder`, a watched one, after all the test changed before, and waits
// until it is delivered; gives its path, or nothing when it did not come. The stream reads its
// events in order and delivers what it read in order, so whatever the earlier changes were to
// bring has come by then. A file moved in is one event and so one delivery of its own.
QString fence(Collector& collector, const QString& folder)
{
    static int count = 0;
    const QString name = QStringLiteral("fence-%1").arg(++count);
    // In the temporary folder, as the test's home: the move is a rename, from outside what is
    // watched.
    QTemporaryDir aside;
    QFile file(aside.filePath(name));
    if (!aside.isValid() || !file.open(QIODevice::WriteOnly))
        return {};
    file.close();
    const QString path = folder + u'/' + name;
    if (::rename(QFile::encodeName(file.fileName()).constData(),
                 QFile::encodeName(path).constData()) != 0)
        return {};
    return collector.waitFor(resolved(path)) ? resolved(path) : QString();
}

} // namespace

TEST(InotifyFileStream, EventMasksMapToDeliveryFlags)
{
    using F = FileStream::Flag;
    struct Row {
        const char* name;
        std::uint32_t mask;
        bool onRoot;
        std::uint32_t flags;
    } rows[] = {
        {"file written", IN_MODIFY, false, 0},
        {"file created", IN_CREATE, false, 0},
        {"file moved in", IN_MOVED_TO, false, 0},
        {"folder created", IN_CREATE | IN_ISDIR, false, F::mustScanSubfolders},
        {"folder moved in", IN_MOVED_TO | IN_ISDIR, false, F::mustScanSubfolders},
        {"folder deleted", IN_DELETE | IN_ISDIR, false, 0},
        {"queue overflow", IN_Q_OVERFLOW, false, F::kernelDropped},
        {"root deleted", IN_DELETE_SELF, true, F::rootChanged},
        {"root moved", IN_MOVE_SELF, true, F::rootChanged},
        {"root unmounted", IN_UNMOUNT, true, F::rootChanged},
        {"root watch gone", IN_IGNORED, true, F::rootChanged},
        {"root attributes", IN_ATTRIB, true, 0},
    };
    for (const Row& row : rows) {
        const std::uint32_t flags = InotifyFileStream::flagsFor(row.mask, row.onRoot);
        EXPECT_EQ(flags, row.flags) << row.name;
        EXPECT_EQ((flags & FileStream::rescanMask) != 0, row.flags != 0) << row.name;
    }
}

TEST(InotifyFileStream, AChangedFileIsDeliveredOnceWithItsFullPath)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral("watched/a.jsonl"), "{}\n");
    Collector collector;
    auto stream = InotifyFileStream::start(over({home.path() + QStringLiteral("/watched")}),
                                           collector.handler());
    ASSERT_TRUE(stream);

    writeFile(file);
    const QString path = resolved(file);
    ASSERT_TRUE(collector.waitFor(path));
    // Anything more the write brings comes before the fence, or with it.
    const QString fenced = fence(collector, home.path() + QStringLiteral("/watched"));
    ASSERT_FALSE(fenced.isEmpty());
    const auto changes = collector.changes();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], (FileStream::Change{{path}, false}));
    EXPECT_EQ(changes[1], (FileStream::Change{{fenced}, false}));
    EXPECT_EQ(stream->stats(), (FileStream::Stats{2, 2, 2, 0}));
}

TEST(InotifyFileStream, ABurstWithinTheLatencyIsOneDelivery)
{
    test::TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/watched"));
    Collector collector;
    auto stream = InotifyFileStream::start(over({home.path() + QStringLiteral("/watched")}, 1.0),
                                           collector.handler());
    ASSERT_TRUE(stream);

    QStringList written;
    for (int i = 0; i < 20; ++i) {
        const QString file = home.path() + QStringLiteral("/watched/f%1").arg(i);
        writeFile(file);
        writeFile(file); // the same path twice in one batch is one path
        written << resolved(file);
    }
    ASSERT_TRUE(collector.waitFor(written.last()));
    const auto changes = collector.changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].paths, written);
    EXPECT_FALSE(changes[0].rescan);
}

TEST(InotifyFileStream, ARootCreatedAfterStartIsPickedUp)
{
    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/not/yet/root");
    Collector collector;
    auto stream = inotifyFileStreamFactory()(over({root}), collector.handler());
    ASSERT_TRUE(stream);

    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(collector.waitFor(resolved(root), true));

    const QString file = root + QStringLiteral("/session.jsonl");
    writeFile(file);
    ASSERT_TRUE(collector.waitFor(resolved(file)));
    // Nothing beside the root's path leaks out of the folders that only stood in for it.
    QDir(home.path()).mkpath(QStringLiteral("not/other"));
    home.write(QStringLiteral("not/noise.txt"), "x");
    writeFile(file);
    ASSERT_FALSE(fence(collector, root).isEmpty());
    for (const FileStream::Change& change : collector.changes()) {
        for (const QString& path : change.paths)
            EXPECT_TRUE(path.startsWith(resolved(root))) << path.toStdString();
    }
}

TEST(InotifyFileStream, NewFoldersAreRescansAndTheirFilesAreSeen)
{
    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/watched");
    QDir().mkpath(root);
    Collector collector;
    auto stream = InotifyFileStream::start(over({root}), collector.handler());
    ASSERT_TRUE(stream);
    ASSERT_EQ(stream->watchCount(), 1);

    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sub")));
    ASSERT_TRUE(collector.waitFor(resolved(root + QStringLiteral("/sub")), true));
    const QString inSub = root + QStringLiteral("/sub/s.jsonl");
    writeFile(inSub);
    ASSERT_TRUE(collector.waitFor(resolved(inSub)));

    // A whole tree made at once gets a watch on every folder of it.
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/a/b/c")));
    ASSERT_TRUE(collector.waitFor(resolved(root + QStringLiteral("/a")), true));
    ASSERT_TRUE(test::waitUntil([&] { return stream->watchCount() == 5; }, 60000));
    const QString deep = root + QStringLiteral("/a/b/c/deep.json");
    writeFile(deep);
    ASSERT_TRUE(collector.waitFor(resolved(deep)));
}

TEST(InotifyFileStream, ARootMovedOrDeletedIsARescanAndIsWatchedAgain)
{
    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/watched");
    QDir().mkpath(root + QStringLiteral("/sub"));
    const QString rootPath = resolved(root);
    Collector collector;
    auto stream = InotifyFileStream::start(over({root}), collector.handler());
    ASSERT_TRUE(stream);

    const QString moved = home.path() + QStringLiteral("/moved");
    ASSERT_TRUE(QDir().rename(root, moved));
    ASSERT_TRUE(collector.waitFor(rootPath, true));

    collector.clear();
    ASSERT_TRUE(QDir().mkpath(root));
    ASSERT_TRUE(collector.waitFor(rootPath, true));
    // The moved tree is no longer watched; the new root is.
    writeFile(moved + QStringLiteral("/sub/old.json"));
    writeFile(root + QStringLiteral("/new.json"));
    ASSERT_TRUE(collector.waitFor(rootPath + QStringLiteral("/new.json")));
    for (const FileStream::Change& change : collector.changes()) {
        for (const QString& path : change.paths)
            EXPECT_FALSE(path.contains(QStringLiteral("/moved"))) << path.toStdString();
    }

    collector.clear();
    ASSERT_TRUE(QDir(root).removeRecursively());
    ASSERT_TRUE(collector.waitFor(rootPath, true));
    EXPECT_GE(stream->stats().rescans, 3);
}

TEST(InotifyFileStream, AKernelQueueOverflowIsARescan)
{
    QFile limitFile(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    ASSERT_TRUE(limitFile.open(QIODevice::ReadOnly));
    const int queueLimit = limitFile.readAll().trimmed().toInt();
    if (queueLimit <= 0 || queueLimit > 100'000)
        GTEST_SKIP() << "the kernel queue is too long to fill here: " << queueLimit;

    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/watched");
    QDir().mkpath(root);
    // The first delivery holds the stream's thread until the queue has overflowed.
    std::mutex lock;
    std::condition_variable turn;
    bool entered = false;
    bool released = false;
    std::vector<FileStream::Change> changes;
    auto handler = [&](const FileStream::Change& c) {
        std::unique_lock<std::mutex> guard(lock);
        changes.push_back(c);
        entered = true;
        turn.notify_all();
        turn.wait(guard, [&] { return released; });
    };
    // Batches may hold every path, so that only the kernel can lose events here.
    auto stream = InotifyFileStream::start(over({root}, 0.05), handler, {8192, 1'000'000});
    ASSERT_TRUE(stream);

    writeFile(root + QStringLiteral("/first"));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(turn.wait_for(guard, 3s, [&] { return entered; }));
    }
    const QByteArray prefix = QFile::encodeName(root) + "/f";
    for (int i = 0; i < queueLimit + 100; ++i) {
        const int fd = ::open((prefix + QByteArray::number(i)).constData(),
                              O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    {
        std::unique_lock<std::mutex> guard(lock);
        released = true;
        turn.notify_all();
        ASSERT_TRUE(turn.wait_for(guard, 5s, [&] {
            return std::any_of(changes.begin(), changes.end(),
                               [](const FileStream::Change& c) { return c.rescan; });
        }));
    }
    EXPECT_GE(stream->stats().rescans, 1);
    // What the kernel could not queue never arrived.
    EXPECT_LT(stream->stats().raw, queueLimit + 100);
}

TEST(InotifyFileStream, WatchLimits)
{
    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/watched");
    for (const char* sub : {"a", "b", "c", "d"})
        QDir().mkpath(root + u'/' + QLatin1String(sub));
    Collector collector;

    // No watch for the root itself, or for the folder that stands in for a missing root: the
    // stream runs all the same, for the processes it is asked to watch.
    for (const QString& given : {root, root + QStringLiteral("/missing")}) {
        auto none = InotifyFileStream::start(over({given}), collector.handler(), {0});
        ASSERT_TRUE(none);
        EXPECT_EQ(none->watchCount(), 0);
    }
    // Too few watches for the whole tree: the stream still runs over what it could watch.
    auto stream = InotifyFileStream::start(over({root}), collector.handler(), {3});
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->watchCount(), 3);
    writeFile(root + QStringLiteral("/top.json"));
    EXPECT_TRUE(collector.waitFor(resolved(root) + QStringLiteral("/top.json")));

    // A batch with more paths than it may hold keeps the first ones and asks for a rescan.
    Collector small;
    auto capped = InotifyFileStream::start(over({root}, 1.0), small.handler(), {8192, 3});
    ASSERT_TRUE(capped);
    for (int i = 0; i < 5; ++i)
        writeFile(root + QStringLiteral("/many%1").arg(i));
    ASSERT_TRUE(small.waitFor(resolved(root), true));
    const auto changes = small.changes();
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].paths.size(), 4); // three files and the root that reports the loss
}

// A root is watched as far as its reader reads: a link at it is followed only within the
// folder its reach names, and no deeper than its reach.
TEST(InotifyFileStream, ARootIsWatchedNoFurtherThanItsReach)
{
    test::TempHome home;
    const QString app = home.path() + QStringLiteral("/app");
    const QString outside = home.path() + QStringLiteral("/outside");
    const QString deep = app + QStringLiteral("/db/deep");
    const QString linkedOut = app + QStringLiteral("/db/blob");
    const QString linkedIn = app + QStringLiteral("/db/elsewhere");
    for (const QString& folder : {outside + QStringLiteral("/a/b"), deep + QStringLiteral("/a/b"),
                                  app + QStringLiteral("/kept/here")})
        ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::link(outside, linkedOut));
    ASSERT_TRUE(QFile::link(app + QStringLiteral("/kept"), linkedIn));
    FileStream::Options options = over({linkedOut, deep, linkedIn});
    for (const QString& root : options.roots)
        options.reach.insert(root, {app, 1});
    Collector collector;
    auto stream = InotifyFileStream::start(options, collector.handler());
    ASSERT_TRUE(stream);
    // deep and deep/a, kept and kept/here, and db, which stands in for the link out.
    EXPECT_EQ(stream->watchCount(), 5);

    writeFile(outside + QStringLiteral("/a/out.json"));
    writeFile(deep + QStringLiteral("/a/b/tooDeep.json"));
    writeFile(deep + QStringLiteral("/a/seen.json"));
    writeFile(linkedIn + QStringLiteral("/here/in.json"));
    ASSERT_TRUE(collector.waitFor(resolved(deep) + QStringLiteral("/a/seen.json")));
    ASSERT_TRUE(collector.waitFor(resolved(app + QStringLiteral("/kept/here/in.json"))));
    // A folder made at the edge of the reach is seen, but nothing is watched below it.
    ASSERT_TRUE(QDir().mkpath(deep + QStringLiteral("/a/new/x")));
    ASSERT_TRUE(collector.waitFor(resolved(deep + QStringLiteral("/a/new")), true));
    ASSERT_FALSE(fence(collector, deep + QStringLiteral("/a")).isEmpty());
    EXPECT_EQ(stream->watchCount(), 5);
    for (const FileStream::Change& change : collector.changes()) {
        for (const QString& path : change.paths) {
            EXPECT_FALSE(path.startsWith(resolved(outside))) << path.toStdString();
            EXPECT_FALSE(path.startsWith(resolved(deep) + QStringLiteral("/a/b")))
                << path.toStdString();
        }
    }

    // The link replaced by a folder of the app's own is watched from then on.
    collector.clear();
    ASSERT_TRUE(QFile::remove(linkedOut));
    ASSERT_TRUE(QDir().mkpath(linkedOut));
    ASSERT_TRUE(collector.waitFor(resolved(linkedOut), true));
    writeFile(linkedOut + QStringLiteral("/now.json"));
    EXPECT_TRUE(collector.waitFor(resolved(linkedOut) + QStringLiteral("/now.json")));
}

// A root this user may not read costs that root only: the others are watched, and it is picked
// up once it can be read.
TEST(InotifyFileStream, AnUnreadableRootLeavesTheOthersWatched)
{
    test::TempHome home;
    const QString closed = home.path() + QStringLiteral("/claude/sessions");
    const QString open = home.path() + QStringLiteral("/app/db");
    ASSERT_TRUE(QDir().mkpath(closed));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_TRUE(QFile::setPermissions(closed, {}));
    const auto reopen = qScopeGuard([&] {
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    test::WithoutFileRights plainUser;
    ASSERT_TRUE(plainUser.isSet());
    Collector collector;
    auto stream = InotifyFileStream::start(over({closed, open}), collector.handler());
    ASSERT_TRUE(stream);
    writeFile(open + QStringLiteral("/x.json"));
    EXPECT_TRUE(collector.waitFor(resolved(open) + QStringLiteral("/x.json")));

    ASSERT_TRUE(
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(collector.waitFor(resolved(closed), true));
    writeFile(closed + QStringLiteral("/1.json"));
    EXPECT_TRUE(collector.waitFor(resolved(closed) + QStringLiteral("/1.json")));
}

// Every root is watched before any folder below one, and when the watches are too few for
// every tree, the largest tree gives up its share: the smaller trees beside it, at every level,
// are watched whole.
TEST(InotifyFileStream, ALargeTreeCostsOnlyItself)
{
    test::TempHome home;
    const QString blobs = home.path() + QStringLiteral("/db.blob");
    const QString database = home.path() + QStringLiteral("/db.leveldb");
    const QString storage = home.path() + QStringLiteral("/storage");
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(QDir().mkpath(blobs + QStringLiteral("/crowd/%1").arg(i)));
    for (const QString& folder : {blobs + QStringLiteral("/1/00"), database, storage})
        ASSERT_TRUE(QDir().mkpath(folder));
    Collector collector;
    // The three roots, the two folders of the blob database, and three of the crowd.
    auto stream = InotifyFileStream::start(over({blobs, database, storage}), collector.handler(),
                                           {8});
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->watchCount(), 8);
    for (const QString& file : {blobs + QStringLiteral("/1/00/3"),
                                database + QStringLiteral("/000003.log"),
                                storage + QStringLiteral("/000005.log")}) {
        writeFile(file);
        EXPECT_TRUE(collector.waitFor(resolved(file))) << file.toStdString();
    }
}

// A folder this user may not read when the stream starts is watched once its folder changes,
// as a mode made readable changes it.
TEST(InotifyFileStream, AFolderShutOutAtFirstIsWatchedFromItsFoldersNextChange)
{
    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/db.blob");
    const QString closed = root + QStringLiteral("/1");
    ASSERT_TRUE(QDir().mkpath(closed + QStringLiteral("/00")));
    ASSERT_TRUE(QFile::setPermissions(closed, {}));
    const auto reopen = qScopeGuard([&] {
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    test::WithoutFileRights plainUser;
    ASSERT_TRUE(plainUser.isSet());
    Collector collector;
    auto stream = InotifyFileStream::start(over({root}), collector.handler());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->watchCount(), 1);

    ASSERT_TRUE(
        QFile::setPermissions(closed, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(collector.waitFor(resolved(closed), true));
    EXPECT_EQ(stream->watchCount(), 3);
    const QString file = closed + QStringLiteral("/00/2");
    writeFile(file);
    EXPECT_TRUE(collector.waitFor(resolved(file)));
}

TEST(InotifyFileStream, StopsCleanlyWhileEventsFlow)
{
    test::TempHome home;
    const QString root = home.path() + QStringLiteral("/watched");
    QDir().mkpath(root);
    std::atomic<bool> gone = false;
    std::atomic<int> lateCalls = 0;
    std::atomic<int> calls = 0;
    auto stream = InotifyFileStream::start(over({root}, 0.01), [&](const FileStream::Change&) {
        ++calls;
        if (gone)
            ++lateCalls;
    });
    ASSERT_TRUE(stream);

    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread writer([&] {
        for (int i = 0; !stop; ++i, ++written) {
            const QString folder = root + QStringLiteral("/d%1").arg(i % 50);
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/f"));
            if (file.open(QIODevice::WriteOnly | QIODevice::Append))
                file.write("x");
            if (i % 7 == 0)
                QDir(folder).removeRecursively();
        }
    });
    ASSERT_TRUE(test::waitUntil([&] { return calls > 3; }, 60000));
    stream.reset();
    gone = true;
    // A round of every folder written after the stream is gone, for a late call to show.
    const int atEnd = written;
    EXPECT_TRUE(test::waitUntil([&] { return written > atEnd + 100; }, 60000));
    stop = true;
    writer.join();
    EXPECT_EQ(lateCalls, 0);
}

TEST(InotifyFileStream, NestedAndRepeatedRoots)
{
    test::TempHome home;
    const QString outer = home.path() + QStringLiteral("/outer");
    const QString inner = outer + QStringLiteral("/inner");
    QDir().mkpath(inner);
    Collector collector;
    auto stream = InotifyFileStream::start(over({outer, inner, outer + QStringLiteral("/"), inner}),
                                           collector.handler());
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->watchCount(), 2);

    // The inner root moved aside within the outer one is lost as a root, then found again.
    ASSERT_TRUE(QDir().rename(inner, outer + QStringLiteral("/aside")));
    ASSERT_TRUE(collector.waitFor(resolved(outer) + QStringLiteral("/inner"), true));
    collector.clear();
    ASSERT_TRUE(QDir().mkpath(inner));
    ASSERT_TRUE(collector.waitFor(resolved(inner), true));
    const QString file = inner + QStringLiteral("/x.json");
    writeFile(file);
    ASSERT_TRUE(collector.waitFor(resolved(file)));
    // Found again, it is a root again: deleting it asks for a rescan.
    const QString innerPath = resolved(inner);
    collector.clear();
    ASSERT_TRUE(QDir(inner).removeRecursively());
    EXPECT_TRUE(collector.waitFor(innerPath, true));
}

TEST(InotifyFileStream, NoStreamWhenInotifyCannotStart)
{
    test::TempHome home;
    QDir().mkpath(home.path() + QStringLiteral("/watched"));
    const FileStream::Options options = over({home.path() + QStringLiteral("/watched")});
    Collector collector;

    // With no descriptor left to open, inotify cannot start.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    auto stream = inotifyFileStreamFactory()(options, collector.handler());
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    EXPECT_FALSE(stream);
}

// A killed process leaves no file behind: its end is told by its pidfd, once, and only for the
// processes of the last set asked for.
TEST(InotifyFileStream, TheEndOfAWatchedProcessIsDeliveredOnce)
{
    test::TempHome home;
    Collector collector;
    auto stream = InotifyFileStream::start(over({home.path()}), collector.handler());
    ASSERT_TRUE(stream);
    test::SleepChild first;
    test::SleepChild second;
    test::SleepChild unwatched;
    // (A stopped child no longer tells its pid.)
    const std::int32_t firstPid = first.pid();
    const std::int32_t secondPid = second.pid();
    stream->watchProcesses({firstPid, secondPid});
    // The stream takes the set asked for before it reads the events that follow the ask.
    ASSERT_FALSE(fence(collector, home.path()).isEmpty());
    EXPECT_EQ(collector.processEndCount(), 0) << "nothing ended yet";

    second.stop();
    ASSERT_TRUE(collector.waitForProcessEnds(1));
    // The same set again reports nothing new; a process no longer asked for is not watched.
    stream->watchProcesses({firstPid, secondPid});
    stream->watchProcesses({secondPid});
    first.stop();
    unwatched.stop();
    // An end the stream was to tell of is seen in the same wake as the fence's event, or sooner.
    ASSERT_FALSE(fence(collector, home.path()).isEmpty());
    EXPECT_EQ(collector.processEndCount(), 1);

    // One that ended before it was asked for (after the read that named it) is told at once.
    stream->watchProcesses({firstPid});
    EXPECT_TRUE(collector.waitForProcessEnds(2));
}

// Hundreds of sessions must not take every descriptor: past a quarter of the soft limit the
// processes are watched through /proc, and the end of one of those is still delivered.
TEST(InotifyFileStream, ManyProcessesLeaveDescriptorsFree)
{
    test::TempHome home;
    Collector collector;
    auto stream = InotifyFileStream::start(over({home.path()}), collector.handler());
    ASSERT_TRUE(stream);
    SleepChildren children(300);
    ASSERT_EQ(children.pids().size(), 300);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    const auto restore = qScopeGuard([&] { ::setrlimit(RLIMIT_NOFILE, &saved); });

    stream->watchProcesses(children.pids());
    // A quarter of 256.
    QList<std::int32_t> watched;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            watched = pidfdProcesses();
            return watched.size() >= 64;
        },
        60000))
        << watched.size();
    // The stream opens them all in one go, before it reads the events that follow the ask.
    ASSERT_FALSE(fence(collector, home.path()).isEmpty());
    watched = pidfdProcesses();
    EXPECT_EQ(watched.size(), 64);

    // The rest of the program still finds descriptors.
    std::vector<int> opened;
    for (int i = 0; i < 64; ++i) {
        const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd >= 0)
            opened.push_back(fd);
    }
    for (const int fd : opened)
        ::close(fd);
    EXPECT_EQ(opened.size(), 64u);
    EXPECT_EQ(collector.processEndCount(), 0);

    // One without a pidfd ends: the look in /proc tells within a few seconds.
    std::int32_t polled = 0;
    for (const std::int32_t pid : children.pids()) {
        if (!watched.contains(pid)) {
            polled = pid;
            break;
        }
    }
    ASSERT_NE(polled, 0);
    children.end(polled);
    EXPECT_TRUE(collector.waitForProcessEnds(1));

    // One with a pidfd ends as before.
    children.end(watched.front());
    EXPECT_TRUE(collector.waitForProcessEnds(2));
}
