// One live read of the Claude Code source: 5, 20 and 100 registry records over transcripts of
// 1 and 50 MB, with the transcript caches cold (a new provider and new caches), unchanged (a
// second read of the same files) and after 10 KiB were appended to every transcript. Each
// record has its own transcript path; the paths are hard links to one generated file per
// size, so that a hundred 50 MB transcripts do not take 5 GB of disk. "Cold" is the state of
// our caches; the files sit in the page cache either way. bytes/read counts what the
// transcript readers read per read(). The mode argument: 0 cold, 1 unchanged, 2 appended.
#include "TranscriptFixtures.h"
#include "core/base/AppPaths.h"
#include "core/claudecode/ClaudeCodeProvider.h"
#include "core/claudecode/ClaudeCodeTranscript.h"
#include "core/claudecode/TranscriptActivity.h"
#include "core/claudecode/TranscriptTitles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace purrlot;
using purrlot::bench::writeFile;

namespace {

const Date benchNow = Date::fromUnix(1'760'000'000);

QByteArray conversationLine(const char* type, int n)
{
    return "{\"type\":\"" + QByteArray(type) +
           "\",\"cwd\":\"/home/dev/app\",\"timestamp\":\"2025-10-09T08:00:00.000Z\","
           "\"message\":{\"content\":\"" +
           QByteArray(900, char('a' + n % 26)) + "\"}}\n";
}

// A transcript of about `megabytes` MB: an AI title near the start, conversation lines after.
QByteArray transcriptBytes(int megabytes)
{
    QByteArray out = "{\"type\":\"ai-title\",\"aiTitle\":\"Generated session\"}\n";
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024;
    out.reserve(target + 4096);
    for (int n = 0; out.size() < target; ++n)
        out += conversationLine(n % 2 ? "assistant" : "user", n);
    return out;
}

QString sessionID(int i)
{
    return QStringLiteral("0a1b2c3d-0000-4000-8000-%1").arg(i, 12, 10, QChar(u'0'));
}

// One generated home per (records, size), made once and kept for the whole run.
struct Home {
    QTemporaryDir dir;
    AppPaths paths;
    QString base; // the one real transcript file
};

Home& homeWith(int records, int megabytes)
{
    static std::map<std::pair<int, int>, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[{records, megabytes}];
    if (home)
        return *home;
    home = std::make_unique<Home>();
    home->paths = AppPaths::underHome(home->dir.path());
    home->base = home->dir.path() + QStringLiteral("/transcript.jsonl");
    writeFile(home->base, transcriptBytes(megabytes));
    for (int i = 0; i < records; ++i) {
        const QString cwd = QStringLiteral("/home/dev/project-%1").arg(i % 8);
        const QJsonObject record{
            {QStringLiteral("pid"), 1000 + i},
            {QStringLiteral("sessionId"), sessionID(i)},
            {QStringLiteral("cwd"), cwd},
            {QStringLiteral("startedAt"), (benchNow - 3600).toUnix() * 1000},
            {QStringLiteral("statusUpdatedAt"), (benchNow - 60).toUnix() * 1000},
            {QStringLiteral("status"), i % 3 ? "idle" : "busy"},
            {QStringLiteral("entrypoint"), "cli"},
            {QStringLiteral("name"), "generated"},
            {QStringLiteral("nameSource"), "derived"}};
        writeFile(home->dir.path() + QStringLiteral("/.claude/sessions/%1.json").arg(1000 + i),
                  QJsonDocument(record).toJson(QJsonDocument::Compact));
        const QString transcript = home->dir.path() + QStringLiteral("/.claude/projects/") +
                                   ClaudeCodeTranscript::projectSlug(cwd) + u'/' + sessionID(i) +
                                   QStringLiteral(".jsonl");
        QDir().mkpath(transcript.section(u'/', 0, -2));
        if (::link(QFile::encodeName(home->base).constData(),
                   QFile::encodeName(transcript).constData()) != 0)
            throw std::runtime_error("cannot link a bench transcript");
    }
    return *home;
}

struct Reader {
    TranscriptActivity activity;
    TranscriptTitles titles{TranscriptTitles::sharedFirstLook, false};
    std::unique_ptr<ClaudeCodeProvider> provider;

    explicit Reader(const AppPaths& paths)
    {
        ClaudeCodeProvider::Functions f;
        f.liveness = [](std::int32_t, Date) { return true; };
        f.processesVisible = [] { return true; };
        f.cutoff = [] { return Date::distantPast(); };
        f.processExists = [](std::int32_t) { return true; };
        f.clock = [] { return benchNow; };
        ClaudeCodeProvider::Options o;
        o.recordsHostIDs = true;
        o.activity = &activity;
        o.titles = &titles;
        provider = std::make_unique<ClaudeCodeProvider>(paths, f, o);
    }
    std::uint64_t bytes() const { return activity.bytesRead() + titles.bytesRead(); }
};

enum Mode { cold, unchanged, appended };

void BM_Read(benchmark::State& state)
{
    const int records = int(state.range(0));
    const int megabytes = int(state.range(1));
    const Mode mode = Mode(state.range(2));
    Home& home = homeWith(records, megabytes);

    auto reader = std::make_unique<Reader>(home.paths);
    reader->provider->read();
    std::uint64_t bytes = 0;
    std::size_t shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (mode == cold) {
            reader = std::make_unique<Reader>(home.paths);
        } else if (mode == appended) {
            QFile file(home.base);
            if (!file.open(QIODevice::Append))
                throw std::runtime_error("cannot append");
            QByteArray more;
            for (int n = 0; more.size() < 10 * 1024; ++n)
                more += conversationLine("assistant", n);
            file.write(more.left(10 * 1024 - 1) + "\n");
        }
        const std::uint64_t before = reader->bytes();
        state.ResumeTiming();
        const ProviderSnapshot snapshot = reader->provider->read();
        state.PauseTiming();
        bytes += reader->bytes() - before;
        shown = snapshot.sessions.size();
        state.ResumeTiming();
    }
    state.counters["bytes/read"] =
        benchmark::Counter(double(bytes) / double(std::max<std::int64_t>(1, state.iterations())));
    state.counters["sessions"] = double(shown);
}

void arguments(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"records", "MB", "mode"});
    for (int mode : {cold, unchanged, appended})
        for (int records : {5, 20, 100})
            for (int megabytes : {1, 50})
                bench->Args({records, megabytes, mode});
}

} // namespace

BENCHMARK(BM_Read)->Apply(arguments)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
