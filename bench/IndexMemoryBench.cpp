// The session index's resident memory over a long history.
//
// A cold build of the real index over 30,000 and 100,000 generated short transcripts (about
// 0.9 KB each, as a long Claude Code history has them), as the search panel's first opening
// does. Each build runs in a child process of its own, on a heap set as the program sets it,
// so that one count's memory never shows in another's. Counters, in MB of the child's
// resident memory (VmRSS): `before` the index exists, `open` once the read has ended with the
// panel still open, `closed` 5 s after the panel closed (the summaries kept, as the program
// keeps them), `letGo` once the panel's list is let go as the model lets go of it half a
// minute after closing (the bench does not wait that half minute), `reread` once the panel
// has opened again late enough for the index to read every transcript again, unchanged, and
// that read has ended; `perSession` is
// (open - before) per transcript, in bytes. `idleMerges`: the merges of 30 s of the idle open
// panel's refreshes (-1: a tree that does not count them), and `idleCPU` the processor time
// they took, in ms. `readPerDisk`: the bytes the read
// had from read calls (rchar) over the transcripts' bytes on disk. `heapPerSession_B`: the
// heap the open index holds per transcript (the C library's count of bytes in use, before
// the heap's own overhead and free room), for telling the parts apart from how the heap
// lays them out.
//
//   bench_IndexMemory [--benchmark_filter=/30000]
//   bash bench/index-memory.sh BUILD_A BUILD_B   (both builds in turns, same run)
//   PURRLOT_BENCH_REALISTIC=1 bench_IndexMemory
//     (over histories shaped like a real one, bench/RealisticHistory.h, rather than short ones)
//   PURRLOT_BENCH_IN_PROCESS=1 heaptrack bench_IndexMemory --benchmark_filter=/30000
//     (one count, measured in this process, so that a heap profiler sees it)
#include "BenchMain.h"
#include "RealisticHistory.h"
#include "TranscriptFixtures.h"
#include "core/base/HeapPolicy.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/search/SessionIndex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <ctime>
#include <malloc.h>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace purrlot;

namespace {

struct Home {
    QTemporaryDir dir;
    AppPaths paths;
    double bytes = 0; // on disk, in all
};

const Home& homeOf(int count)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[count];
    if (!home) {
        home = std::make_unique<Home>();
        home->paths = AppPaths::underHome(home->dir.path());
        if (qEnvironmentVariableIntValue("PURRLOT_BENCH_REALISTIC") == 1) {
            bench::realistic::Shape shape;
            shape.now = double(std::time(nullptr));
            home->bytes =
                double(bench::realistic::write(home->dir.path().toStdString(), count, shape));
            return *home;
        }
        for (int i = 0; i < count; ++i) {
            const QString path =
                home->dir.path() + QStringLiteral("/.claude/projects/-home-dev-project-%1/"
                                                  "0a1b2c3d-0000-4000-8000-%2.jsonl")
                                       .arg(i % 40)
                                       .arg(i, 12, 10, QChar(u'0'));
            const QByteArray bytes = bench::shortTranscript(i);
            bench::writeFile(path, bytes);
            home->bytes += double(bytes.size());
        }
    }
    return *home;
}

// The bytes this process has had from read calls so far (rchar).
double bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toDouble();
    }
    return -1;
}

// The index's count of its merges, where it has one (the bench builds against older trees).
template <typename Index> double mergesOf(const Index& index)
{
    if constexpr (requires { index.merges(); })
        return double(index.merges());
    else
        return -1;
}

// The panel has stayed closed a while: the index lets go of what only an open panel uses,
// where it does.
template <typename Index> void letGo(Index& index)
{
    if constexpr (requires { index.letGoOfEntries(); })
        index.letGoOfEntries();
}

// The processor time this process has used so far, in seconds.
double processorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The bytes the C library's heap has handed out and not been given back, in all arenas.
double heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 33)
    const struct mallinfo2 info = ::mallinfo2();
    return double(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

// This process's resident memory, in MB.
double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

struct Figures {
    double before = 0;
    double open = 0;
    double idleMerges = 0;
    double idleCPU = 0; // ms
    double closed = 0;
    double letGo = 0;
    double reread = 0;
    double entries = 0;
    double readBytes = 0;
    double heapBefore = 0;
    double heapOpen = 0;
};

// In the child: builds the index and measures.
Figures measure(const Home& home)
{
    Figures f;
    HeapPolicy::keepFreedMemory();
    f.before = residentMB();
    f.heapBefore = heapInUse();
    SessionIndex::Collaborators c;
    c.history = std::make_shared<ClaudeCodeHistory>(home.paths.home);
    const SystemClock clock;
    c.clock = &clock;
    SessionIndex index(home.paths, std::move(c));
    SearchSnapshot snapshot;
    snapshot.enabled = {QStringLiteral("claude-code")};

    std::mutex lock;
    std::condition_variable done;
    std::shared_ptr<const SearchEntries> held;
    // Opens the panel at the moment and waits for the read's last update.
    const auto openAt = [&](Date at) {
        bool finished = false;
        snapshot.takenAt = at;
        index.open(snapshot, at, [&](const SearchIndexUpdate& update) {
            if (update.isReading)
                return;
            const std::lock_guard guard(lock);
            held = update.entries; // the panel holds what was published
            finished = true;
            done.notify_all();
        });
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return finished; });
    };
    const double readBefore = bytesReadSoFar();
    const Date opened = clock.now();
    openAt(opened);
    f.readBytes = bytesReadSoFar() - readBefore;
    // Whatever the index does right after its last update settles first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    f.entries = double(held ? held->size() : 0);
    f.open = residentMB();
    f.heapOpen = heapInUse();

    // Thirty seconds of the idle open panel: a snapshot every five seconds, unchanged but for
    // its moment, as the model sends them.
    const double mergesBefore = mergesOf(index);
    const double cpuBefore = processorSeconds();
    for (int step = 1; step <= 6; ++step) {
        SearchSnapshot again = snapshot;
        again.takenAt = opened + 5.0 * step;
        bool refreshed = false;
        index.refresh(again, [&](const SearchIndexUpdate& update) {
            const std::lock_guard guard(lock);
            held = update.entries;
            refreshed = true;
            done.notify_all();
        });
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return refreshed; });
    }
    f.idleCPU = (processorSeconds() - cpuBefore) * 1000;
    f.idleMerges = mergesBefore < 0 ? -1 : mergesOf(index) - mergesBefore;

    index.close();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    f.closed = residentMB();
    // What the model does once the panel has stayed closed half a minute: it lets go of its
    // list and has the index let go of what only an open panel uses.
    held.reset();
    letGo(index);
    std::this_thread::sleep_for(std::chrono::seconds(2));
    f.letGo = residentMB();

    // The panel opens again once a rescan is due: every transcript is read again, unchanged.
    openAt(clock.now() + SessionIndex::rescanAfter);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    f.reread = residentMB();
    index.close();
    return f;
}

void BM_IndexMemory(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Home& home = homeOf(count);
    Figures f;
    // A heap profiler follows no fork: PURRLOT_BENCH_IN_PROCESS=1 measures in this process.
    const bool inProcess = qEnvironmentVariableIntValue("PURRLOT_BENCH_IN_PROCESS") == 1;
    for (auto _ : state) {
        if (inProcess) {
            f = measure(home);
            continue;
        }
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            state.SkipWithError("no pipe");
            return;
        }
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeEnds[0]);
            const Figures measured = measure(home);
            const bool written =
                ::write(pipeEnds[1], &measured, sizeof measured) == ssize_t(sizeof measured);
            ::_exit(written ? 0 : 1);
        }
        ::close(pipeEnds[1]);
        const bool read = ::read(pipeEnds[0], &f, sizeof f) == ssize_t(sizeof f);
        ::close(pipeEnds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!read) {
            state.SkipWithError("the child measured nothing");
            return;
        }
    }
    state.counters["before_MB"] = f.before;
    state.counters["open_MB"] = f.open;
    state.counters["idleMerges"] = f.idleMerges;
    state.counters["idleCPU_ms"] = f.idleCPU;
    state.counters["closed_MB"] = f.closed;
    state.counters["letGo_MB"] = f.letGo;
    state.counters["reread_MB"] = f.reread;
    state.counters["entries"] = f.entries;
    state.counters["readPerDisk"] = f.readBytes / home.bytes;
    state.counters["perSession_B"] = (f.open - f.before) * 1024 * 1024 / count;
    state.counters["heapPerSession_B"] = (f.heapOpen - f.heapBefore) / count;
    if (f.entries != count)
        state.SkipWithError("the index did not hold every transcript");
}

} // namespace

BENCHMARK(BM_IndexMemory)->Arg(30000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

PURRLOT_BENCH_MAIN();
