// The Claude app readers on a transcript-sized value, made here: a V8-serialised object of
// about 5 MB (messages of prose, a few with non-Latin-1 text, dates, numbers, nested
// content), compressed by libsnappy to about 2.4 MB. Our Snappy decoder runs against
// libsnappy on the same block, both under the program's own heap policy (BenchMain.h): bare,
// as the file cache uses it (the reader still holding the last value while the next one is
// decoded), and through the cache itself on a blob file that changes between reads (looking
// for the program's markers, as its cache does), each against libsnappy decoding into one
// string it reuses. Then the V8 reader and the string
// scanner on the unpacked value.
#include "BenchMain.h"
#include "core/base/HeapPolicy.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/Snappy.h"
#include "core/claudeapp/V8Reader.h"
#include "core/claudeapp/V8Strings.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <random>
#include <snappy.h>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace purrlot;

namespace {

class Writer {
public:
    QByteArray bytes;

    void tag(char t) { bytes.append(t); }
    void varint(quint64 v)
    {
        while (v >= 0x80) {
            bytes.append(char(0x80 | (v & 0x7f)));
            v >>= 7;
        }
        bytes.append(char(v));
    }
    void string(const QString& text)
    {
        bool latin1 = true;
        for (QChar c : text) {
            latin1 = latin1 && c.unicode() < 0x100;
        }
        if (latin1) {
            tag('"');
            const QByteArray l = text.toLatin1();
            varint(quint64(l.size()));
            bytes.append(l);
            return;
        }
        if ((bytes.size() + 1 + 2) % 2) { // V8 aligns two-byte text with a padding byte
            bytes.append('\0');
        }
        tag('c');
        varint(quint64(text.size()) * 2);
        bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }
    void integer(qint64 v)
    {
        tag('I');
        varint(quint64((v << 1) ^ (v >> 63)));
    }
    void number(char t, double v)
    {
        tag(t);
        char raw[8];
        std::memcpy(raw, &v, 8);
        bytes.append(raw, 8);
    }
};

struct Data {
    QByteArray plain;
    QByteArray packed;
    QByteArray packedChanged; // the same value after one message was edited
};

const Data& data()
{
    static const Data made = [] {
        std::mt19937 rng(7);
        std::vector<QString> words;
        for (int i = 0; i < 1500; ++i) {
            QString w;
            const int n = 2 + int(rng() % 9);
            for (int k = 0; k < n; ++k) {
                w.append(QChar(char16_t(u'a' + rng() % 26)));
            }
            words.push_back(w);
        }
        auto prose = [&](int count) {
            QString text;
            for (int i = 0; i < count; ++i) {
                text += words[rng() % (1 + rng() % words.size())]; // common words more often
                text += (rng() % 12 == 0) ? QStringLiteral(". ") : QStringLiteral(" ");
            }
            if (rng() % 20 == 0) {
                text += QString::fromUtf8(" — 日本語のテキスト ☺");
            }
            return text;
        };
        Writer w;
        w.bytes.append("\xff\x0f", 2);
        w.tag('o');
        w.string("uuid");
        w.string("5d4e6f70-1a2b-4c3d-8e9f-001122334455");
        w.string("chat_messages");
        const int messages = 2600;
        w.tag('A');
        w.varint(messages);
        for (int m = 0; m < messages; ++m) {
            w.tag('o');
            w.string("uuid");
            w.string(QStringLiteral("msg-%1-%2").arg(m).arg(rng()));
            w.string("sender");
            w.string(m % 2 ? "assistant" : "human");
            w.string("index");
            w.integer(m);
            w.string("created_at");
            w.string(QStringLiteral("2025-03-01T12:%1:%2.123Z")
                         .arg(m % 60, 2, 10, QChar(u'0'))
                         .arg(m % 60, 2, 10, QChar(u'0')));
            w.string("updated");
            w.number('D', 1.7e12 + m * 1000.0);
            w.string("text");
            w.string(prose(40 + int(rng() % 260)));
            w.string("content");
            w.tag('A');
            w.varint(1);
            w.tag('o');
            w.string("type");
            w.string("text");
            w.string("text");
            w.string(prose(20 + int(rng() % 80)));
            w.tag('{');
            w.varint(2);
            w.tag('$');
            w.varint(0);
            w.varint(1);
            w.tag('{');
            w.varint(7);
        }
        w.tag('$');
        w.varint(0);
        w.varint(messages);
        w.tag('{');
        w.varint(2);
        std::string packed;
        snappy::Compress(w.bytes.constData(), std::size_t(w.bytes.size()), &packed);
        QByteArray changed = w.bytes;
        changed[changed.size() / 2] = changed[changed.size() / 2] == 'a' ? 'b' : 'a';
        std::string packedChanged;
        snappy::Compress(changed.constData(), std::size_t(changed.size()), &packedChanged);
        return Data{w.bytes, QByteArray(packed.data(), qsizetype(packed.size())),
                    QByteArray(packedChanged.data(), qsizetype(packedChanged.size()))};
    }();
    return made;
}

void sizes(benchmark::State& state)
{
    state.counters["compressed_MB"] = double(data().packed.size()) / 1e6;
    state.counters["value_MB"] = double(data().plain.size()) / 1e6;
}

// Page faults per decode: under the program's heap policy a fresh output buffer faults on
// every page it writes.
long minorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The heap as the program has it once memory was handed back (or when its free top is
// smaller than the value): a block this large is a mapping of its own.
long trimmedHeap()
{
    HeapPolicy::giveBackFreedMemory();
    return minorFaults();
}

void faults(benchmark::State& state, long before)
{
    state.counters["faults_per_decode"] =
        double(minorFaults() - before) /
        double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// What every decode bench counts: page faults per decode and the bytes of the value. `decode`
// runs once an iteration and says whether it gave the whole value.
template <typename Decode>
void countDecodes(benchmark::State& state, const char* failure, Decode decode)
{
    data(); // made once, before anything is timed or counted
    const long before = trimmedHeap();
    for (auto _ : state) {
        if (!decode()) {
            state.SkipWithError(failure);
            break;
        }
    }
    faults(state, before);
    state.SetBytesProcessed(state.iterations() * data().plain.size());
    sizes(state);
}

bool wholeValue(const Result<QByteArray, Snappy::Failure>& result)
{
    if (!result.ok() || result.value().size() != data().plain.size())
        return false;
    benchmark::DoNotOptimize(result.value().constData());
    return true;
}

// libsnappy's decode of `size` bytes at `packed` into `out`.
bool libsnappy(const char* packed, std::size_t size, std::string& out)
{
    if (!snappy::Uncompress(packed, size, &out))
        return false;
    benchmark::DoNotOptimize(out.data());
    return true;
}

void BM_SnappyOurs(benchmark::State& state)
{
    countDecodes(state, "decode failed",
                 [] { return wholeValue(Snappy::decompress(data().packed)); });
}

void BM_SnappyLibsnappy(benchmark::State& state)
{
    countDecodes(state, "decode failed", [] {
        std::string out;
        return libsnappy(data().packed.constData(), std::size_t(data().packed.size()), out);
    });
}

// libsnappy at its best: one output string, reused by every decode.
void BM_SnappyLibsnappyReused(benchmark::State& state)
{
    std::string out;
    countDecodes(state, "decode failed", [&out] {
        return libsnappy(data().packed.constData(), std::size_t(data().packed.size()), out);
    });
}

// Ours as the file cache calls it: the cache still holds the last value while the next one is
// decoded, and lets go of it once it has the new one.
void BM_SnappyHeldByReader(benchmark::State& state)
{
    QByteArray held;
    countDecodes(state, "decode failed", [&held] {
        auto result = Snappy::decompress(data().packed);
        if (!wholeValue(result))
            return false;
        held = std::move(result).value();
        benchmark::DoNotOptimize(held.constData());
        return true;
    });
}

// A blob file that the app rewrites between two reads, the value changed, as its IndexedDB
// blob folder keeps it: FF 11 02 and one Snappy block.
class ChangingBlob {
public:
    ChangingBlob() : m_file(m_dir.path() + QStringLiteral("/blob")) {}

    const QString& file() const { return m_file; }

    // Writes the other version, a second newer than the last.
    bool change()
    {
        const QByteArray& packed = m_second ? data().packedChanged : data().packed;
        m_second = !m_second;
        QFile out(m_file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write("\xFF\x11\x02", 3) != 3 || out.write(packed) != packed.size()) {
            return false;
        }
        ++m_seconds;
        return out.setFileTime(QDateTime::fromSecsSinceEpoch(m_seconds, Qt::UTC),
                               QFileDevice::FileModificationTime);
    }

private:
    QTemporaryDir m_dir;
    QString m_file;
    bool m_second = false;
    qint64 m_seconds = 1'700'000'000;
};

// A read of a blob file that changed since the last read (the change is not timed); `read`
// reads the file and says whether it gave the whole value.
template <typename Read> void readerPath(benchmark::State& state, Read read)
{
    ChangingBlob blob;
    countDecodes(state, "read failed", [&] {
        state.PauseTiming();
        const bool written = blob.change();
        state.ResumeTiming();
        return written && read(blob.file());
    });
}

// The reader's own path: the shared cache's read, while the cache holds the last value until
// the new one replaces it. The cache looks for the program's markers in every file it reads,
// as the program's own cache does.
void BM_ReaderPathChangedBlob(benchmark::State& state)
{
    ClaudeAppCache::Decompressed cache(ClaudeAppCache::cacheBudget, ClaudeAppCache::markers());
    readerPath(state, [&cache](const QString& file) {
        const auto unpacked = cache.stamped(file);
        if (!unpacked || unpacked->data.size() != data().plain.size())
            return false;
        benchmark::DoNotOptimize(unpacked->data.constData());
        return true;
    });
}

// The same file read the same way, decoded by libsnappy into one string it reuses.
void BM_ReaderPathLibsnappyReused(benchmark::State& state)
{
    std::string out;
    readerPath(state, [&out](const QString& file) {
        const auto bytes = ClaudeAppCache::readFile(file);
        return bytes && bytes->size() >= 3 &&
               libsnappy(bytes->constData() + 3, std::size_t(bytes->size() - 3), out);
    });
}

void BM_V8Reader(benchmark::State& state)
{
    const QByteArray& plain = data().plain;
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto value = V8Reader::document(plain);
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
        if (!value.ok()) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value.value().kind());
    }
    // A steady reader keeps its slow runs close to its typical one.
    std::sort(times.begin(), times.end());
    const double p50 = times[times.size() / 2];
    const double p95 = times[std::min(times.size() - 1, times.size() * 95 / 100)];
    state.counters["p50_ms"] = p50;
    state.counters["p95_ms"] = p95;
    state.counters["p95_over_p50"] = p95 / p50;
    state.SetBytesProcessed(state.iterations() * plain.size());
    sizes(state);
}

void BM_V8StringsScan(benchmark::State& state)
{
    const QByteArray& plain = data().plain;
    for (auto _ : state) {
        auto tokens = V8Strings::scan(plain);
        benchmark::DoNotOptimize(tokens.data());
    }
    state.SetBytesProcessed(state.iterations() * plain.size());
    sizes(state);
}

} // namespace

BENCHMARK(BM_SnappyOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnappyLibsnappy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnappyLibsnappyReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnappyHeldByReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderPathChangedBlob)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReaderPathLibsnappyReused)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V8Reader)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_V8StringsScan)->Unit(benchmark::kMillisecond);
PURRLOT_BENCH_MAIN()
