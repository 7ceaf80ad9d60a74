// The session index as the search panel drives it.
//
// Build: an opening of the panel until the index's last update of the read, over generated
// homes of 1,000 and 5,000 transcripts. Cold is a new index (nothing summarised: every
// transcript is read); warm is a reopening ten seconds after the last read of the same
// index, which looks at every file and reads none. The files sit in the page cache either way.
//
// Long history: a cold build over 10,000, 30,000 and 100,000 short transcripts, in that order,
// each against the 10,000 of the same run: the index's cost must grow with the history, not
// faster. Wall time and the process's processor time (the latter less swayed by other
// programs on a shared machine), medians of the iterations.
//
// Merge: one publication's worth of entries, 10,000 of them (sources' histories, transcript
// summaries and board tiles, some of each source reporting another's key), as the index
// publishes them. Warm is every publication after the first: unchanged entries are reused as
// they are, and a merge that changed nothing hands out the list before it; one changed makes
// one entry again; cold builds every entry from scratch, as the first publication does.
#include "BenchMain.h"
#include "TranscriptFixtures.h"
#include "core/base/HeapPolicy.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/search/SessionIndex.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <time.h>
#include <vector>

using namespace purrlot;
using purrlot::bench::transcriptBytes;
using purrlot::bench::writeFile;

namespace {

struct Home {
    QTemporaryDir dir;
    AppPaths paths;
};

// A short transcript: a prompt, a reply, a title on every third and the last prompt.
QByteArray fullTranscript(int i)
{
    return transcriptBytes(i);
}

// A home of `count` transcripts over 40 projects, made once per count and kind of transcript.
const Home& homeOf(int count, QByteArray (*transcript)(int))
{
    static std::map<std::pair<int, QByteArray (*)(int)>, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[{count, transcript}];
    if (!home) {
        home = std::make_unique<Home>();
        home->paths = AppPaths::underHome(home->dir.path());
        for (int i = 0; i < count; ++i) {
            const QString id =
                QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
            writeFile(home->dir.path() +
                          QStringLiteral("/.claude/projects/-home-dev-project-%1/%2.jsonl")
                              .arg(i % 40)
                              .arg(id),
                      transcript(i));
        }
    }
    return *home;
}

// The clock the index reads: the bench sets it before each opening.
class SetClock final : public Clock {
public:
    Date now() const override
    {
        const std::lock_guard guard(m_lock);
        return m_now;
    }
    void set(Date to)
    {
        const std::lock_guard guard(m_lock);
        m_now = to;
    }

private:
    mutable std::mutex m_lock;
    Date m_now{800'000'000};
};

// Opens the panel and waits for the update that ends the read; gives the entries it held.
std::size_t openUntilDone(SessionIndex& index, const SearchSnapshot& snapshot, Date now)
{
    std::mutex lock;
    std::condition_variable done;
    std::size_t entries = 0;
    bool finished = false;
    index.open(snapshot, now, [&](const SearchIndexUpdate& update) {
        if (update.isReading)
            return;
        const std::lock_guard guard(lock);
        entries = update.entries->size();
        finished = true;
        done.notify_all();
    });
    std::unique_lock guard(lock);
    done.wait(guard, [&] { return finished; });
    guard.unlock();
    index.close();
    return entries;
}

SearchSnapshot claudeCodeOnly()
{
    SearchSnapshot snapshot;
    snapshot.enabled = {QStringLiteral("claude-code")};
    return snapshot;
}

SessionIndex::Collaborators collaborators(const Home& home, const Clock& clock)
{
    SessionIndex::Collaborators c;
    c.history = std::make_shared<ClaudeCodeHistory>(home.paths.home);
    c.clock = &clock;
    return c;
}

void BM_IndexBuildCold(benchmark::State& state)
{
    const Home& home = homeOf(int(state.range(0)), fullTranscript);
    SetClock clock;
    std::size_t entries = 0;
    for (auto _ : state) {
        SessionIndex index(home.paths, collaborators(home, clock));
        entries = openUntilDone(index, claudeCodeOnly(), clock.now());
    }
    state.counters["entries"] = double(entries);
}

void BM_IndexBuildWarm(benchmark::State& state)
{
    const Home& home = homeOf(int(state.range(0)), fullTranscript);
    SetClock clock;
    SessionIndex index(home.paths, collaborators(home, clock));
    openUntilDone(index, claudeCodeOnly(), clock.now());
    std::size_t entries = 0;
    for (auto _ : state) {
        // Each reopening is due: ten seconds after the read before it began.
        clock.set(clock.now() + SessionIndex::rescanAfter);
        entries = openUntilDone(index, claudeCodeOnly(), clock.now());
    }
    state.counters["entries"] = double(entries);
}

double processMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void BM_IndexBuildLongHistory(benchmark::State& state)
{
    constexpr int base = 10000;
    // The medians of the base count in this run, for the others' ratios.
    static double baseWall = 0;
    static double baseProcessor = 0;
    const int count = int(state.range(0));
    const Home& home = homeOf(count, bench::shortTranscript);
    // The system's clock: the index times its publications by it, and they are what grows
    // with the history.
    const SystemClock clock;
    std::vector<double> wall;
    std::vector<double> processor;
    std::size_t entries = 0;
    for (auto _ : state) {
        // Every build starts as the program's own do, on a heap that holds no earlier index:
        // its first, or one after memory ran short (which gives the freed memory back). A
        // small history would otherwise find the pages of the build before it still mapped,
        // and the large one, past the heap's trim threshold, would not.
        HeapPolicy::giveBackFreedMemory();
        const auto start = std::chrono::steady_clock::now();
        const double processorStart = processMilliseconds();
        SessionIndex index(home.paths, collaborators(home, clock));
        entries = openUntilDone(index, claudeCodeOnly(), clock.now());
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        processor.push_back(processMilliseconds() - processorStart);
    }
    state.counters["entries"] = double(entries);
    state.counters["wall_ms"] = median(wall);
    state.counters["cpu_ms"] = median(processor);
    if (count == base) {
        baseWall = median(wall);
        baseProcessor = median(processor);
    } else if (baseWall > 0) {
        state.counters["wall_ratio"] = median(wall) / baseWall;
        state.counters["cpu_ratio"] = median(processor) / baseProcessor;
    }
    if (entries != std::size_t(count))
        state.SkipWithError("the index did not hold every transcript");
}

// 10,000 entries: 2,500 chats, 1,500 Claude Code sessions the source reports (of which 1,000
// also have a transcript), 500 remote sessions (100 of them hosted by a Claude Code session)
// and 5,500 transcripts of their own; 40 tiles; 200 project folders.
struct MergeInput {
    SearchSnapshot snapshot;
    std::vector<HistoricSession> transcripts;
};

const MergeInput& mergeInput()
{
    static const MergeInput input = [] {
        MergeInput in;
        const Date now{800'000'000};
        std::mt19937 random(7);
        std::uniform_real_distribution<double> age(0, 60 * 86400.0);
        const auto make = [&](const QString& provider, const QString& id, int i) {
            Session s;
            s.providerID = provider;
            s.id = id;
            s.title = QStringLiteral("Session %1 about the parser and the build").arg(i);
            s.titleIsDerived = i % 3 == 0;
            s.workingDirectory = QStringLiteral("/home/dev/project-%1").arg(i % 200);
            s.branch = QStringLiteral("feature-%1").arg(i % 50);
            s.startedAt = now - age(random);
            s.lastActivityAt = s.startedAt + 600;
            HistoricSession h = HistoricSession::make({.session = s});
            h.firstPrompt = QStringLiteral("Please look at issue %1 and fix the failing test in "
                                           "the parser, then run the whole suite")
                                .arg(i);
            h.lastPrompt = QStringLiteral("and run the tests");
            return h;
        };
        const auto uuid = [](int i) {
            return QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
        };
        std::vector<HistoricSession>& chats = in.snapshot.histories[QStringLiteral("claude-chat")];
        for (int i = 0; i < 2500; ++i)
            chats.push_back(
                make(QStringLiteral("claude-chat"), QStringLiteral("chat-%1").arg(i), i));
        std::vector<HistoricSession>& code = in.snapshot.histories[QStringLiteral("claude-code")];
        for (int i = 0; i < 1500; ++i) {
            HistoricSession h = make(QStringLiteral("claude-code"), uuid(i), i);
            if (i < 100)
                h.session.hostSessionID = QStringLiteral("remote-%1").arg(i);
            code.push_back(h);
        }
        std::vector<HistoricSession>& remote =
            in.snapshot.histories[QStringLiteral("claude-code-remote")];
        for (int i = 0; i < 600; ++i)
            remote.push_back(
                make(QStringLiteral("claude-code-remote"), QStringLiteral("remote-%1").arg(i), i));
        for (int i = 500; i < 7000; ++i)
            in.transcripts.push_back(make(QStringLiteral("claude-code"), uuid(i), i));
        for (int i = 0; i < 40; ++i) {
            in.snapshot.board.push_back(TrackedSession{.session = code[std::size_t(i) * 30].session,
                                                       .state = TriageState::recent,
                                                       .since = now - 60});
        }
        in.snapshot.enabled = {QStringLiteral("claude-chat"), QStringLiteral("claude-code"),
                               QStringLiteral("claude-code-remote")};
        in.snapshot.nicknames.names.insert(QStringLiteral("/home/dev/project-7"),
                                           CustomName{QStringLiteral("Seven"), QString()});
        in.snapshot.takenAt = now;
        return in;
    }();
    return input;
}

const SessionIndex::FolderTest everyFolderExists = [](const QString&) { return true; };

void BM_MergeWarm(benchmark::State& state)
{
    const MergeInput& in = mergeInput();
    SearchEntryCache cache;
    std::shared_ptr<const SearchEntries> published =
        SessionIndex::mergeShared(in.snapshot, in.transcripts, everyFolderExists, cache);
    const std::uint64_t made = cache.madeCount();
    bool reused = true;
    for (auto _ : state) {
        std::shared_ptr<const SearchEntries> next = SessionIndex::mergeShared(
            in.snapshot, in.transcripts, everyFolderExists, cache, published);
        benchmark::DoNotOptimize(next.get());
        reused = reused && next == published;
        published = std::move(next);
    }
    state.counters["entries"] = double(published->size());
    // Every entry is reused once made: a warm merge folds nothing, and hands out the list it
    // handed out before.
    if (cache.madeCount() != made)
        state.SkipWithError("a warm merge made entries again");
    if (!reused)
        state.SkipWithError("a warm merge that changed nothing made a new list");
}

// As warm, with one transcript summary changed before each merge, as while a read goes on:
// one entry is made again and a new list is published.
void BM_MergeWarmOneChanged(benchmark::State& state)
{
    const MergeInput& in = mergeInput();
    std::vector<HistoricSession> transcripts = in.transcripts;
    SearchEntryCache cache;
    std::shared_ptr<const SearchEntries> published =
        SessionIndex::mergeShared(in.snapshot, transcripts, everyFolderExists, cache);
    const std::uint64_t made = cache.madeCount();
    std::size_t next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Past the summaries whose session another source reports with prompts of its own.
        HistoricSession& changed = transcripts[1000 + next++ % (transcripts.size() - 1000)];
        changed.lastPrompt = changed.lastPrompt == QStringLiteral("and run the tests")
                                 ? QStringLiteral("and run the tests again")
                                 : QStringLiteral("and run the tests");
        state.ResumeTiming();
        std::shared_ptr<const SearchEntries> out = SessionIndex::mergeShared(
            in.snapshot, transcripts, everyFolderExists, cache, published);
        benchmark::DoNotOptimize(out.get());
        published = std::move(out);
    }
    state.counters["entries"] = double(published->size());
    if (cache.madeCount() - made != std::uint64_t(state.iterations()))
        state.SkipWithError("a merge made other entries than the one changed");
}

void BM_MergeCold(benchmark::State& state)
{
    const MergeInput& in = mergeInput();
    std::size_t entries = 0;
    for (auto _ : state) {
        SearchEntryCache cache;
        std::shared_ptr<const SearchEntries> out =
            SessionIndex::mergeShared(in.snapshot, in.transcripts, everyFolderExists, cache);
        entries = out->size();
        benchmark::DoNotOptimize(out.get());
    }
    state.counters["entries"] = double(entries);
}

} // namespace

BENCHMARK(BM_IndexBuildCold)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IndexBuildWarm)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The base every ratio is taken against is cheap: it is built more often, so that one slow
// build of it on a busy machine does not move every ratio of the run.
BENCHMARK(BM_IndexBuildLongHistory)
    ->Arg(10000)
    ->Iterations(9)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_IndexBuildLongHistory)
    ->Arg(30000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MergeWarm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeWarmOneChanged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeCold)->Unit(benchmark::kMillisecond);

PURRLOT_BENCH_MAIN();
