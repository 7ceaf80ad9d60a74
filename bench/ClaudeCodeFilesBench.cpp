// Reading Claude Code's files: the past-transcript catalogue over generated transcripts, cold
// (a new catalogue, every transcript summarised) and warm (a rescan of an unchanged folder),
// and a full read of a session registry of 20 records. "Cold" is the catalogue's state; the
// generated files sit in the page cache either way. The cold catalogue's ratio is to its
// floor over the same files in the same run: a positioned read of each file's last MiB.
//
// The real-sized shapes use transcripts as Claude Code writes them (lines of several KB, a
// median near 100 KB, a few of megabytes; about 360 KB on average; a first prompt of 2-80 KB,
// with what the user pasted into it) and measure each figure
// side by side with its floor in the same iteration: the cold catalogue against a positioned
// read of each file's last MiB, the warm rescan against a stat of each file. The disk shape
// first drops each file from the page cache (posix_fadvise), so both sides read the disk. The
// least shape does beside the same floor only what no cold catalogue can leave out (list, open,
// read the end, look over it for title lines), to show how near the floor one can come.
#include "BenchMain.h"
#include "TranscriptFixtures.h"
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/claudecode/ClaudeCodeRecord.h"
#include "core/claudecode/MarkerScan.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <bit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace purrlot;
using purrlot::bench::transcriptBytes;
using purrlot::bench::writeFile;

namespace {

// One generated home per transcript count, made once and kept for the whole run.
struct Home {
    QTemporaryDir dir;
    std::uint64_t bytes = 0;
    std::vector<QByteArray> paths;
};

const Home& homeWith(int count)
{
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[count];
    if (!home) {
        home = std::make_unique<Home>();
        for (int i = 0; i < count; ++i) {
            const QString id =
                QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
            const QByteArray bytes = transcriptBytes(i, 7);
            home->bytes += std::uint64_t(bytes.size());
            const QString path =
                home->dir.path() + QStringLiteral("/.claude/projects/-home-dev-project-%1/%2.jsonl")
                                       .arg(i % 40)
                                       .arg(id);
            writeFile(path, bytes);
            home->paths.push_back(QFile::encodeName(path));
        }
    }
    return *home;
}

// The catalogue's own count: window bytes plus what it charges for the title reader.
std::uint64_t bytesRead(const ClaudeCodeHistory& history)
{
    return std::uint64_t(history.stats().bytesRead);
}

int scan(ClaudeCodeHistory& history)
{
    const auto none = [](const QString&) { return std::optional<QString>(); };
    const auto exists = [](const QString&) { return true; };
    int records = 0;
    for (const ClaudeCodeHistory::File& file : history.files()) {
        if (history.session(file, none, none, none, exists))
            ++records;
    }
    return records;
}

double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The calling thread's processor time in milliseconds: on a shared machine, the part of a
// figure that other programs' turns on the processor do not inflate.
double threadMilliseconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The last MiB (the most the title reader reads) of a file just opened, which it closes: the
// bytes are in the buffer returned, their count beside them.
std::pair<const char*, qsizetype> readLastMiBAndClose(int fd)
{
    static std::vector<char> buffer(1024 * 1024);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        throw std::runtime_error("cannot read a bench file");
    const off_t start = st.st_size > off_t(buffer.size()) ? st.st_size - off_t(buffer.size()) : 0;
    const ssize_t n = ::pread(fd, buffer.data(), std::size_t(st.st_size - start), start);
    ::close(fd);
    return {buffer.data(), n > 0 ? qsizetype(n) : 0};
}

// The floor of a cold catalogue: open each file, read its last MiB, close it.
std::uint64_t readLastMiB(const std::vector<QByteArray>& paths)
{
    std::uint64_t total = 0;
    for (const QByteArray& path : paths)
        total += std::uint64_t(
            readLastMiBAndClose(::open(path.constData(), O_RDONLY | O_CLOEXEC)).second);
    return total;
}

void reportRatio(benchmark::State& state, const std::vector<double>& figures,
                 const std::vector<double>& floors)
{
    std::vector<double> a = figures;
    std::vector<double> b = floors;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    const double figure = a[a.size() / 2];
    const double floor = b[b.size() / 2];
    state.counters["ms"] = figure;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = figure / floor;
}

// The same for processor time, which other programs on the machine inflate less.
void reportCpuRatio(benchmark::State& state, std::vector<double> figures,
                    std::vector<double> floors)
{
    std::sort(figures.begin(), figures.end());
    std::sort(floors.begin(), floors.end());
    state.counters["cpu_ratio"] = figures[figures.size() / 2] / floors[floors.size() / 2];
}

// Each iteration also reads the same files' floor, outside the timing, for the ratio.
void BM_CatalogueCold(benchmark::State& state)
{
    const Home& home = homeWith(int(state.range(0)));
    std::uint64_t bytes = 0;
    int records = 0;
    std::vector<double> figures;
    std::vector<double> floors;
    std::vector<double> cpuFigures;
    std::vector<double> cpuFloors;
    for (auto _ : state) {
        state.PauseTiming();
        auto start = std::chrono::steady_clock::now();
        double cpuStart = threadMilliseconds();
        readLastMiB(home.paths);
        floors.push_back(since(start));
        cpuFloors.push_back(threadMilliseconds() - cpuStart);
        state.ResumeTiming();
        start = std::chrono::steady_clock::now();
        cpuStart = threadMilliseconds();
        ClaudeCodeHistory history(home.dir.path());
        records = scan(history);
        figures.push_back(since(start));
        cpuFigures.push_back(threadMilliseconds() - cpuStart);
        bytes += bytesRead(history);
    }
    reportRatio(state, figures, floors);
    reportCpuRatio(state, cpuFigures, cpuFloors);
    state.counters["records"] = records;
    state.counters["bytes_read"] =
        benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
    state.counters["bytes_on_disk"] = double(home.bytes);
}

void BM_CatalogueWarm(benchmark::State& state)
{
    const Home& home = homeWith(int(state.range(0)));
    ClaudeCodeHistory history(home.dir.path());
    scan(history);
    // Both the catalogue's count and the bytes its title reader really read must stay still.
    const std::uint64_t before = bytesRead(history) + history.titles().bytesRead();
    int records = 0;
    for (auto _ : state)
        records = scan(history);
    const std::uint64_t read = bytesRead(history) + history.titles().bytesRead() - before;
    state.counters["records"] = records;
    state.counters["bytes_read"] =
        benchmark::Counter(double(read), benchmark::Counter::kAvgIterations);
    if (read != 0)
        state.SkipWithError("a warm rescan read bytes");
}

// A transcript of about `target` bytes in Claude Code's own shape.
QByteArray realTranscript(int index, std::size_t target, std::mt19937& random)
{
    const QByteArray cwd = "/home/dev/project-" + QByteArray::number(index % 40);
    const QByteArray common = ",\"isSidechain\":false,\"userType\":\"external\",\"cwd\":\"" + cwd +
                              "\",\"sessionId\":\"0a1b2c3d-0000-4000-8000-000000000000\","
                              "\"version\":\"2.0.14\",\"gitBranch\":\"main\","
                              "\"entrypoint\":\"cli\"";
    const auto stamp = [](int turn) {
        return "\"timestamp\":\"2025-10-09T" + QByteArray::number(10 + turn / 3600 % 10) + ":" +
               QByteArray::number(10 + turn / 60 % 50) + ":" + QByteArray::number(10 + turn % 50) +
               ".123Z\"";
    };
    // Prose with the escapes real output carries.
    const auto prose = [&random](std::size_t length) {
        static const char* const words[] = {"the",         "parser", "returns",  "\\\"quoted\\\"",
                                            "line\\n",     "value",  "function", "{\\\"type\\\":1}",
                                            "caf\xc3\xa9", "test",   "\\t",      "error:",
                                            "build"};
        QByteArray text;
        text.reserve(qsizetype(length) + 16);
        while (std::size_t(text.size()) < length) {
            text += words[random() % std::size(words)];
            text += ' ';
        }
        return text;
    };
    QByteArray out;
    out.reserve(qsizetype(target) + 8192);
    out += "{\"type\":\"summary\",\"summary\":\"Earlier work\",\"leafUuid\":\"x\"}\n";
    // The first prompt carries what the user pasted with it (a log, a file): 2-80 KB, as
    // first prompts run.
    QByteArray pasted;
    const int pastedBytes = 2000 + index * 7919 % 78000;
    for (int line = 0; pasted.size() < pastedBytes; ++line)
        pasted += "\\nerror: the parser stops at line " + QByteArray::number(line) +
                  " of \\\"src/parse.cpp\\\"\\t(expected ';')";
    out += "{\"parentUuid\":null" + common +
           ",\"type\":\"user\",\"message\":{\"role\":\"user\","
           "\"content\":\"Please look at issue " +
           QByteArray::number(index) + " and fix the failing test:" + pasted +
           "\"},\"uuid\":\"u0\"," + stamp(0) + "}\n";
    int turn = 1;
    while (std::size_t(out.size()) < target) {
        out += "{\"parentUuid\":\"p\"" + common +
               ",\"message\":{\"model\":\"claude\",\"id\":\"m\",\"type\":\"message\",\"role\":"
               "\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"" +
               prose(1500 + random() % 4000) +
               "\"},{\"type\":\"tool_use\",\"id\":\"t\",\"name\":\"Bash\",\"input\":{\"command\":"
               "\"make test\"}}],\"usage\":{\"input_tokens\":" +
               QByteArray::number(int(random() % 90000)) +
               ",\"output_tokens\":512}},\"type\":\"assistant\",\"uuid\":\"a\"," + stamp(turn) +
               "}\n";
        out += "{\"parentUuid\":\"a\"" + common +
               ",\"type\":\"user\",\"message\":{\"role\":\"user\",\"content\":[{\"tool_use_id\":"
               "\"t\",\"type\":\"tool_result\",\"content\":\"" +
               prose(800 + random() % 7000) + "\",\"is_error\":false}]},\"uuid\":\"r\"," +
               stamp(turn) + "}\n";
        if (turn % 5 == 0)
            out += "{\"type\":\"progress\",\"data\":{\"type\":\"hook_progress\"}," + stamp(turn) +
                   "}\n";
        ++turn;
    }
    if (index % 3 == 0)
        out += "{\"type\":\"ai-title\",\"aiTitle\":\"Fixing issue " + QByteArray::number(index) +
               "\",\"sessionId\":\"s\"}\n";
    // Most transcripts end on a turn, with no last-prompt line near the end.
    if (index % 4 == 0)
        out += "{\"type\":\"last-prompt\",\"lastPrompt\":\"and run the tests\"}\n";
    return out;
}

struct RealHome {
    QTemporaryDir dir;
    std::uint64_t bytes = 0;
    std::vector<QByteArray> paths;
};

const RealHome& realHomeWith(int count)
{
    static std::map<int, std::unique_ptr<RealHome>> homes;
    std::unique_ptr<RealHome>& home = homes[count];
    if (!home) {
        home = std::make_unique<RealHome>();
        std::mt19937 random{std::uint32_t(count)};
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < count; ++i) {
            // A median near 100 KB, a long tail to a few MB: about 360 KB on average.
            const double u = unit(random);
            const std::size_t target = u < 0.6   ? std::size_t(20'000 + unit(random) * 160'000)
                                       : u < 0.9 ? std::size_t(200'000 + unit(random) * 600'000)
                                                 : std::size_t(900'000 + unit(random) * 2'000'000);
            const QString path =
                home->dir.path() + QStringLiteral("/.claude/projects/-home-dev-project-%1/"
                                                  "0a1b2c3d-0000-4000-8000-%2.jsonl")
                                       .arg(i % 40)
                                       .arg(i, 12, 10, QChar(u'0'));
            const QByteArray bytes = realTranscript(i, target, random);
            home->bytes += std::uint64_t(bytes.size());
            writeFile(path, bytes);
            home->paths.push_back(QFile::encodeName(path));
        }
        ::sync();
    }
    return *home;
}

void dropFromPageCache(const RealHome& home)
{
    for (const QByteArray& path : home.paths) {
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

// `disk`: each side reads from the disk, not the page cache.
void BM_RealSizedCold(benchmark::State& state, bool disk)
{
    const RealHome& home = realHomeWith(int(state.range(0)));
    std::vector<double> figures;
    std::vector<double> floors;
    std::vector<double> cpuFigures;
    std::vector<double> cpuFloors;
    int records = 0;
    std::uint64_t bytes = 0;
    std::uint64_t floorBytes = 0;
    for (auto _ : state) {
        if (disk)
            dropFromPageCache(home);
        auto start = std::chrono::steady_clock::now();
        double cpuStart = threadMilliseconds();
        floorBytes = readLastMiB(home.paths);
        floors.push_back(since(start));
        cpuFloors.push_back(threadMilliseconds() - cpuStart);
        if (disk)
            dropFromPageCache(home);
        start = std::chrono::steady_clock::now();
        cpuStart = threadMilliseconds();
        struct rusage before {};
        ::getrusage(RUSAGE_SELF, &before);
        ClaudeCodeHistory history(home.dir.path());
        records = scan(history);
        figures.push_back(since(start));
        cpuFigures.push_back(threadMilliseconds() - cpuStart);
        struct rusage after {};
        ::getrusage(RUSAGE_SELF, &after);
        state.counters["faults"] = double(after.ru_minflt - before.ru_minflt);
        bytes = bytesRead(history);
        const ClaudeCodeHistory::Stats stats = history.stats();
        state.counters["head_ms"] = stats.headTime;
        state.counters["tail_ms"] = stats.tailTime;
        state.counters["title_ms"] = stats.titleTime;
    }
    reportRatio(state, figures, floors);
    if (!disk)
        reportCpuRatio(state, cpuFigures, cpuFloors);
    state.counters["records"] = records;
    state.counters["bytes_read"] = double(bytes);
    state.counters["floor_bytes"] = double(floorBytes);
    state.counters["bytes_on_disk"] = double(home.bytes);
}

// The least any cold catalogue does beyond its floor: list each project folder, look at each
// file's size, open it, read its last MiB, look over every byte read for the title lines' marker
// ends, close it. No line is parsed and no record made: how near the floor a catalogue can come.
std::uint64_t leastCatalogue(const QString& home)
{
    std::uint64_t places = 0;
    const QByteArray projects = QFile::encodeName(home + QStringLiteral("/.claude/projects"));
    DIR* top = ::opendir(projects.constData());
    if (!top)
        throw std::runtime_error("cannot list the bench's projects");
    while (const dirent* project = ::readdir(top)) {
        if (project->d_name[0] == '.')
            continue;
        const int folder =
            ::openat(::dirfd(top), project->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* files = folder >= 0 ? ::fdopendir(folder) : nullptr;
        if (!files)
            throw std::runtime_error("cannot list a bench project");
        while (const dirent* entry = ::readdir(files)) {
            if (entry->d_name[0] == '.')
                continue;
            struct stat listed {};
            if (::fstatat(folder, entry->d_name, &listed, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            const auto [bytes, size] = readLastMiBAndClose(
                ::openat(folder, entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
            for (qsizetype from = 0; from < size;) {
                const MarkerScan::Hits hits = MarkerScan::titleEnds(bytes, from, size);
                places += std::uint64_t(std::popcount(hits.places));
                if (hits.next <= from)
                    break;
                from = hits.next;
            }
        }
        ::closedir(files);
    }
    ::closedir(top);
    return places;
}

void BM_RealSizedLeast(benchmark::State& state)
{
    const RealHome& home = realHomeWith(int(state.range(0)));
    std::vector<double> figures;
    std::vector<double> floors;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        readLastMiB(home.paths);
        floors.push_back(since(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(leastCatalogue(home.dir.path()));
        figures.push_back(since(start));
    }
    reportRatio(state, figures, floors);
}

void BM_RealSizedWarm(benchmark::State& state)
{
    const RealHome& home = realHomeWith(int(state.range(0)));
    ClaudeCodeHistory history(home.dir.path());
    scan(history);
    const std::uint64_t before = bytesRead(history) + history.titles().bytesRead();
    std::vector<double> figures;
    std::vector<double> floors;
    std::vector<double> listings;
    std::vector<double> sessions;
    int records = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (const QByteArray& path : home.paths) {
            struct stat st {};
            benchmark::DoNotOptimize(::stat(path.constData(), &st));
        }
        floors.push_back(since(start));
        start = std::chrono::steady_clock::now();
        records = scan(history);
        figures.push_back(since(start));
        // The records of a listing made beforehand, outside the figure: what the summaries
        // cost once the file system has answered.
        {
            std::vector<ClaudeCodeHistory::File> files = history.files();
            const auto none = [](const QString&) { return std::optional<QString>(); };
            const auto exists = [](const QString&) { return true; };
            start = std::chrono::steady_clock::now();
            for (const ClaudeCodeHistory::File& file : files)
                benchmark::DoNotOptimize(history.session(file, none, none, none, exists));
            sessions.push_back(since(start));
        }
        // The listing on its own, outside the figure: how much of it is the file system's.
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(history.listing());
        listings.push_back(since(start));
    }
    const std::uint64_t read = bytesRead(history) + history.titles().bytesRead() - before;
    std::sort(listings.begin(), listings.end());
    state.counters["listing_ms"] = listings[listings.size() / 2];
    std::sort(sessions.begin(), sessions.end());
    state.counters["sessions_ms"] = sessions[sessions.size() / 2];
    reportRatio(state, figures, floors);
    state.counters["records"] = records;
    state.counters["bytes_read"] = double(read);
    if (read != 0)
        state.SkipWithError("a warm rescan read bytes");
}

void BM_RegistryRead(benchmark::State& state)
{
    static QTemporaryDir dir;
    static const bool written = [] {
        for (int i = 0; i < 20; ++i) {
            const QByteArray pid = QByteArray::number(40000 + i);
            writeFile(ClaudeCodeRecord::registryFolder(dir.path()) + u'/' +
                          QString::fromLatin1(pid) + QStringLiteral(".json"),
                      "{\"pid\":" + pid + ",\"sessionId\":\"0a1b2c3d-0000-4000-8000-0000000" + pid +
                          "\",\"cwd\":\"/home/dev/project\",\"startedAt\":1760000000000,"
                          "\"kind\":\"interactive\",\"entrypoint\":\"cli\",\"status\":\"idle\","
                          "\"statusUpdatedAt\":1760000003000.5}");
        }
        return true;
    }();
    (void)written;
    std::size_t records = 0;
    for (auto _ : state) {
        const ClaudeCodeRecord::Loaded loaded = ClaudeCodeRecord::loadRecordsNoting(dir.path());
        records = loaded.records.size();
        benchmark::DoNotOptimize(loaded.records.data());
    }
    state.counters["records"] = double(records);
}

} // namespace

BENCHMARK(BM_CatalogueCold)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueWarm)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealSizedCold, cached, false)
    ->Arg(1000)
    ->Arg(5000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RealSizedCold, disk, true)
    ->Arg(5000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealSizedLeast)->Arg(1000)->Arg(5000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealSizedWarm)->Arg(1000)->Arg(5000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistryRead)->Unit(benchmark::kMicrosecond);
PURRLOT_BENCH_MAIN()
