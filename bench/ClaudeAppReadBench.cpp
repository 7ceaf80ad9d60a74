// The Claude app's conversation and Code-session readers over a folder like a busy user's: a
// list file of 300 conversation records, 6 transcript files of 200 messages each, and a list of
// 100 Code sessions, all as Snappy blobs. The warm reads are what every background re-read
// costs while nothing changed: listing and stat-ing the newest files and answering from the
// memos. The cold parse is the work that a changed list file brings. All under the program's
// own heap policy (BenchMain.h).
#include "BenchMain.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "support/V8Bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <snappy.h>

using namespace purrlot;
using test::v8;
using test::v8Array;
using test::v8Object;

namespace {

// Counts back from one fixed instant, not from the clock, so the folder holds the same times on
// every run. A larger argument gives an older time: iso(7) lies 420 seconds before iso(0).
QString iso(int minutesAgo)
{
    return QDateTime::fromSecsSinceEpoch(1'740'830'400 - minutesAgo * 60, Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

// Pads the number to 12 decimal digits so that the text keeps its UUID shape: uuid(5) ends in
// 000000000005.
QString uuid(int n)
{
    return QStringLiteral("c0ffee00-0000-4000-8000-%1").arg(n, 12, 10, QChar(u'0'));
}

// Writes the whole folder in its constructor. The files last as long as the object, because its
// temporary directory is removed with it.
class Folder {
public:
    Folder()
    {
        m_root = m_dir.path() + QStringLiteral("/IndexedDB");
        // Needs at least one search directory for the root, and puts every blob below the first
        // one.
        m_blobs = ClaudeAppCache::searchDirectories(m_root)[0] + QStringLiteral("/1/00");
        QDir().mkpath(m_blobs);

        V8Value::Array records;
        for (int i = 0; i < 300; ++i) {
            // Times step back by seven minutes a record: record 3 is updated 21 minutes before the
            // base, settled at 22 and read at 23, so each record changed after it was last read.
            // Every tenth one is archived, 30 of the 300.
            records.push_back(
                v8Object({{"uuid", v8(uuid(i))},
                          {"current_leaf_message_uuid", v8("leaf")},
                          {"name", v8(QStringLiteral("Conversation number %1").arg(i))},
                          {"updated_at", v8(iso(i * 7))},
                          {"last_settled_at", v8(iso(i * 7 + 1))},
                          {"last_read_at", v8(iso(i * 7 + 2))},
                          {"is_archived", v8(i % 10 == 0)},
                          {"settings", v8Object({})}}));
        }
        list = test::v8Document(
            v8Object({{"store", v8("conversations_v2")}, {"records", V8Value::array(records)}}));
        write(QStringLiteral("list"), list);

        // 35 characters repeated 14 times make 490 for each message.
        const QString prose = QStringLiteral("A paragraph of an ordinary answer. ").repeated(14);
        for (int t = 0; t < 6; ++t) {
            V8Value::Array messages;
            for (int m = 0; m < 200; ++m) {
                messages.push_back(
                    v8Object({{"sender", v8(m % 2 ? "assistant" : "human")},
                              {"created_at", v8(iso(t * 5 + 1))},
                              {"content",
                               v8Array({v8Object({{"type", v8("text")}, {"text", v8(prose)}})})}}));
            }
            // The ids are those of records 0 to 5 in the list, so each transcript belongs to a
            // listed conversation.
            write(QStringLiteral("t%1").arg(t),
                  test::v8Document(v8Object({{"key", v8("hub_transcript")},
                                             {"conversationUuid", v8(uuid(t))},
                                             {"messages", V8Value::array(messages)}})));
        }

        V8Value::Array sessions;
        for (int i = 0; i < 100; ++i) {
            // Indexes divisible by three are working, 34 of the 100, and the even ones are unread.
            sessions.push_back(v8Object({{"type", v8("session")},
                                         {"id", v8(QStringLiteral("session_%1").arg(i))},
                                         {"title", v8(QStringLiteral("Code session %1").arg(i))},
                                         {"created_at", v8(iso(i * 11 + 5))},
                                         {"updated_at", v8(iso(i * 11))},
                                         {"status_bucket", v8(i % 3 ? "idle" : "working")},
                                         {"revision", v8("main")},
                                         {"unread", v8(i % 2 == 0)}}));
        }
        write(QStringLiteral("sessions"),
              test::v8Document(v8Object({{"store", v8("cowork-remote-sessions")},
                                         {"sessions", V8Value::array(sessions)}})));
    }

    const QString& root() const { return m_root; }
    // The list value before compression, kept so that the parse benchmarks need neither the disk
    // nor Snappy.
    QByteArray list;

private:
    // Stores the value as a blob: the three-byte prefix, then one Snappy block. The file is
    // flushed and closed when it goes out of scope.
    void write(const QString& name, const QByteArray& plain)
    {
        std::string packed;
        snappy::Compress(plain.constData(), std::size_t(plain.size()), &packed);
        QFile file(m_blobs + u'/' + name);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("\xFF\x11\x02", 3);
            file.write(packed.data(), qint64(packed.size()));
        }
    }

    QTemporaryDir m_dir;
    QString m_root;
    QString m_blobs;
};

// Built at the first call and then shared by all the benchmarks. Each calls it before its loop,
// which keeps the building out of the timing.
Folder& folder()
{
    static Folder f;
    return f;
}

void BM_ConversationsWarmRead(benchmark::State& state)
{
    const QString root = folder().root();
    // This untimed read fills the memos; without it the first iteration would pay for the parsing.
    std::size_t count = ClaudeConversations::read(root).size();
    for (auto _ : state) {
        auto all = ClaudeConversations::read(root);
        benchmark::DoNotOptimize(all);
        count = all.size();
    }
    state.counters["conversations"] = double(count);
    // The total as it stands after the loop, not divided by the iterations.
    state.counters["parses"] = double(ClaudeConversations::listParses());
}
BENCHMARK(BM_ConversationsWarmRead)->Unit(benchmark::kMicrosecond);

void BM_CodeSessionsWarmRead(benchmark::State& state)
{
    const QString root = folder().root();
    // Untimed as well, so that the loop meets only sessions already read.
    std::size_t count = ClaudeCodeSessions::read(root).size();
    for (auto _ : state) {
        auto all = ClaudeCodeSessions::read(root);
        benchmark::DoNotOptimize(all);
        count = all.size();
    }
    state.counters["sessions"] = double(count);
}
BENCHMARK(BM_CodeSessionsWarmRead)->Unit(benchmark::kMicrosecond);

void BM_ConversationListParse(benchmark::State& state)
{
    // Shares the bytes with the folder's array instead of copying them.
    const QByteArray list = folder().list;
    for (auto _ : state) {
        auto all = ClaudeConversations::conversations(list, {});
        benchmark::DoNotOptimize(all);
    }
    // The rate counts uncompressed bytes, not the size of the blob on disk.
    state.SetBytesProcessed(qint64(state.iterations()) * list.size());
}
BENCHMARK(BM_ConversationListParse)->Unit(benchmark::kMicrosecond);

// Takes the same bytes as the benchmark above, so the two rates can be compared directly.
void BM_ConversationListLenientParse(benchmark::State& state)
{
    const QByteArray list = folder().list;
    for (auto _ : state) {
        auto all = ClaudeConversations::parse(list);
        benchmark::DoNotOptimize(all);
    }
    state.SetBytesProcessed(qint64(state.iterations()) * list.size());
}
BENCHMARK(BM_ConversationListLenientParse)->Unit(benchmark::kMicrosecond);

} // namespace

// The heap policy is set before any benchmark runs, and the folder is built only inside one, so
// its allocations come under the policy too.
PURRLOT_BENCH_MAIN()
