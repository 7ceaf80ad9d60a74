// The session index's resident memory over a long history.
//
// A cold build of the real index over 30,000 and 100,000 generated short transcripts (about
// 0.9 KB each, as a long Claude Code history has them), as the search panel's first opening
// does. Each build runs in a child process of its own, on a heap set as the program sets it,
// so that one count's memory never shows in another's. Counters, in MB of the child's
// resident memory (VmRSS): `before` the index exists, `open` once the read has ended with the
// panel still open, `closed` 5 s after the panel closed (the index kept, as the program keeps
// it); `perSession` is (open - before) per transcript, in bytes.
//
//   bench_IndexMemory [--benchmark_filter=/30000]
//   bash bench/index-memory.sh BUILD_A BUILD_B   (both builds in turns, same run)
#include "BenchMain.h"
#include "core/base/HeapPolicy.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/search/SessionIndex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace purrlot;

namespace {

// A short transcript: a prompt, a reply, a title on every third and the last prompt.
QByteArray shortTranscript(int i)
{
    const QByteArray ts = "2025-10-09T08:" + QByteArray::number(10 + i % 50) + ":00.000Z";
    const QByteArray common = "\"cwd\":\"/home/dev/project-" + QByteArray::number(i % 40) +
                              "\",\"gitBranch\":\"main\",\"entrypoint\":\"cli\",\"timestamp\":\"" +
                              ts + "\"";
    QByteArray out = "{\"type\":\"user\"," + common +
                     ",\"message\":{\"role\":\"user\",\"content\":\"Please look at issue " +
                     QByteArray::number(i) +
                     " and fix the failing test in the parser; the build log says the "
                     "tokenizer stops at the second quote\"}}\n";
    out += "{\"type\":\"assistant\"," + common +
           ",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":"
           "\"Looking at the parser now.\"}]}}\n";
    if (i % 3 == 0)
        out +=
            "{\"type\":\"ai-title\",\"aiTitle\":\"Fixing issue " + QByteArray::number(i) + "\"}\n";
    out += "{\"type\":\"last-prompt\",\"lastPrompt\":\"and run the tests for issue " +
           QByteArray::number(i) + "\"}\n";
    return out;
}

struct Home {
    QTemporaryDir dir;
    AppPaths paths;
};

const Home& homeOf(int count)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[count];
    if (!home) {
        home = std::make_unique<Home>();
        home->paths = AppPaths::underHome(home->dir.path());
        for (int i = 0; i < count; ++i) {
            const QString path =
                home->dir.path() + QStringLiteral("/.claude/projects/-home-dev-project-%1/"
                                                  "0a1b2c3d-0000-4000-8000-%2.jsonl")
                                       .arg(i % 40)
                                       .arg(i, 12, 10, QChar(u'0'));
            QDir().mkpath(path.section(u'/', 0, -2));
            QFile file(path);
            const QByteArray bytes = shortTranscript(i);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
                throw std::runtime_error("cannot write a bench file");
        }
    }
    return *home;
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
    double closed = 0;
    double entries = 0;
};

// In the child: builds the index and measures.
Figures measure(const Home& home)
{
    Figures f;
    HeapPolicy::keepFreedMemory();
    f.before = residentMB();
    SessionIndex::Collaborators c;
    c.history = std::make_shared<ClaudeCodeHistory>(home.paths.home);
    const SystemClock clock;
    c.clock = &clock;
    SessionIndex index(home.paths, std::move(c));
    SearchSnapshot snapshot;
    snapshot.enabled = {QStringLiteral("claude-code")};

    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::shared_ptr<const SearchEntries> held;
    index.open(snapshot, clock.now(), [&](const SearchIndexUpdate& update) {
        if (update.isReading)
            return;
        const std::lock_guard guard(lock);
        held = update.entries; // the panel holds what was published
        finished = true;
        done.notify_all();
    });
    {
        std::unique_lock guard(lock);
        done.wait(guard, [&] { return finished; });
    }
    // Whatever the index does right after its last update settles first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    f.entries = double(held ? held->size() : 0);
    f.open = residentMB();
    index.close();
    held.reset();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    f.closed = residentMB();
    return f;
}

void BM_IndexMemory(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Home& home = homeOf(count);
    Figures f;
    for (auto _ : state) {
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
    state.counters["closed_MB"] = f.closed;
    state.counters["entries"] = f.entries;
    state.counters["perSession_B"] = (f.open - f.before) * 1024 * 1024 / count;
    if (f.entries != count)
        state.SkipWithError("the index did not hold every transcript");
}

} // namespace

BENCHMARK(BM_IndexMemory)->Arg(30000)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);

PURRLOT_BENCH_MAIN();
