// Reading Claude Code's files: the past-transcript catalogue over generated transcripts, cold
// (a new catalogue, every transcript summarised) and warm (a rescan of an unchanged folder),
// and a full read of a session registry of 20 records. "Cold" is the catalogue's state; the
// generated files sit in the page cache either way.
#include "core/claudecode/ClaudeCodeHistory.h"
#include "core/claudecode/ClaudeCodeRecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <stdexcept>

using namespace purrlot;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.section(u'/', 0, -2));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a bench file");
}

QByteArray transcriptBytes(int index)
{
    const QByteArray cwd = "/home/dev/project-" + QByteArray::number(index % 40);
    const QByteArray ts = "2025-10-09T08:" + QByteArray::number(10 + index % 50) + ":00.000Z";
    const QByteArray common = "\"cwd\":\"" + cwd +
                              "\",\"gitBranch\":\"main\",\"entrypoint\":\"cli\"," +
                              "\"sessionId\":\"s\",\"timestamp\":\"" + ts + "\"";
    QByteArray out;
    out += "{\"type\":\"user\"," + common +
           ",\"message\":{\"role\":\"user\",\"content\":\"Please look at issue " +
           QByteArray::number(index) + " and fix the failing test\"}}\n";
    // Most transcripts are short; one in ten runs long.
    const int turns = index % 10 == 0 ? 120 : 10;
    const QByteArray body(600, 'x');
    for (int t = 0; t < turns; ++t) {
        out += "{\"type\":\"assistant\"," + common +
               ",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"" +
               body + "\"}]}}\n";
        out += "{\"type\":\"user\"," + common +
               ",\"message\":{\"role\":\"user\",\"content\":[{\"type\":\"tool_result\",\"content\":"
               "\"" +
               body + "\"}]}}\n";
    }
    if (index % 3 == 0)
        out += "{\"type\":\"ai-title\",\"aiTitle\":\"Fixing issue " + QByteArray::number(index) +
               "\"}\n";
    if (index % 7 == 0)
        out += "{\"type\":\"custom-title\",\"customTitle\":\"Issue " + QByteArray::number(index) +
               "\"}\n";
    out += "{\"type\":\"last-prompt\",\"lastPrompt\":\"and run the tests\"}\n";
    return out;
}

// One generated home per transcript count, made once and kept for the whole run.
struct Home {
    QTemporaryDir dir;
    std::uint64_t bytes = 0;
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
            const QByteArray bytes = transcriptBytes(i);
            home->bytes += std::uint64_t(bytes.size());
            writeFile(home->dir.path() +
                          QStringLiteral("/.claude/projects/-home-dev-project-%1/%2.jsonl")
                              .arg(i % 40)
                              .arg(id),
                      bytes);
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

void BM_CatalogueCold(benchmark::State& state)
{
    const Home& home = homeWith(int(state.range(0)));
    std::uint64_t bytes = 0;
    int records = 0;
    for (auto _ : state) {
        ClaudeCodeHistory history(home.dir.path());
        records = scan(history);
        bytes += bytesRead(history);
    }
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
BENCHMARK(BM_RegistryRead)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
