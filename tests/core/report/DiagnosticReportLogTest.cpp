// The IndexedDB log section: values, markers and the conversations found only in the log.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/report/DiagnosticReport.h"
#include "support/ClaudeAppFiles.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <QFile>
#include <gtest/gtest.h>
#include <snappy.h>
#include <sys/stat.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::TempHome;
using test::v8;
using test::v8Object;

// Builds LevelDB log files byte by byte in a temporary home and checks what the report says about
// them. A value starts as a V8 document, is compressed by packed, framed by logOf and saved by
// writeLog; logChats then returns the raw counts, and log turns the same files into report lines.
// Each Writer must get its clock before log runs, because the ages printed are measured from it.
// PrintTo makes GoogleTest show a QString as readable text when a comparison fails.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const Date now = Date::fromUnix(1'700'000'000);

// Emits seven bits per byte, lowest group first, with the top bit set on each byte but the last.
// 300 becomes AC 02, and 0 still gives one zero byte because the final append is outside the loop.
QByteArray varint(quint64 v)
{
    QByteArray out;
    while (v >= 0x80) {
        out.append(char(0x80 | (v & 0x7f)));
        v >>= 7;
    }
    out.append(char(v));
    return out;
}

// A value as the app stores a large one: the blob wrapper and one Snappy block.
QByteArray packed(const QByteArray& plain)
{
    std::string out;
    snappy::Compress(plain.constData(), std::size_t(plain.size()), &out);
    // Both lengths are passed explicitly: compressed bytes may contain zeros, and a length taken
    // from a terminator would cut the value short.
    return QByteArray("\xFF\x11\x02", 3) + QByteArray(out.data(), qsizetype(out.size()));
}

// A LevelDB log of one write batch per value, each a whole record in one block.
QByteArray logOf(const std::vector<QByteArray>& values)
{
    QByteArray log;
    // Numbering restarts with each call, so two files both hold "key0"; the report counts writes,
    // not distinct keys.
    int key = 0;
    for (const QByteArray& value : values) {
        const QByteArray k = "key" + QByteArray::number(key++);
        // The twelve filler bytes stand where a batch keeps its sequence number and entry count,
        // so the count is not a real one. The 01 byte marks a put, followed by the length-prefixed
        // key and value.
        const QByteArray batch = QByteArray(12, '\x07') + QByteArray(1, '\x01') + varint(k.size()) +
                                 k + varint(value.size()) + value;
        // The checksum stays zero, so these logs suit only a reader that does not insist on it.
        QByteArray header(4, '\0');
        header.append(char(batch.size() & 0xff));
        // The length is little-endian: a batch of 300 bytes gives 2C 01. Records are not split
        // here, so a whole log has to stay within LevelDB's 32 KiB block.
        header.append(char(batch.size() >> 8));
        header.append(char(1));
        log += header + batch;
    }
    return log;
}

QByteArray transcriptValue(const char* id, Date updated)
{
    return packed(test::v8Document(v8Object({{"kind", v8("hub_transcript")},
                                             {"conversationUuid", v8(id)},
                                             {"conversationUpdatedAt", V8Value::date(updated)},
                                             {"title", v8("Ann's secret plans")}})));
}

QString writeLog(const TempHome& home, const QString& name, const std::vector<QByteArray>& values)
{
    return home.write(QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb."
                                     "leveldb/") +
                          name,
                      logOf(values));
}

} // namespace

TEST(DiagnosticReportLog, WithoutLogsTheTitleCountsNothing)
{
    TempHome home;
    Writer writer;
    writer.now = now;
    log(test::claudeAppRoot(home), writer);
    EXPECT_EQ(writer.lines, (QStringList{"", "== IndexedDB log (every value written, of which "
                                             "Purrlot reads each key's newest): 0 values"}));
    home.write(QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb/"
                              "000005.ldb"),
               "hub_transcript");
    // Lines accumulate in a Writer, so the second run needs a fresh one to be comparable.
    Writer again;
    again.now = now;
    log(test::claudeAppRoot(home), again);
    EXPECT_EQ(again.lines, writer.lines);
}

TEST(DiagnosticReportLog, ValuesMarkersAndChats)
{
    TempHome home;
    // The conversation reader lists "listed" from a blob of the app's conversations.
    test::writeClaudeBlob(home, "2",
                          test::v8Document(v8Object({{"queryHash", v8("[\"conversations_v2\"]")},
                                                     {"uuid", v8("listed")},
                                                     {"current_leaf_message_uuid", v8("leaf")},
                                                     {"updated_at", V8Value::date(now - 50)}})));
    writeLog(home, "000004.log",
             {transcriptValue("only-log", now - 7200), transcriptValue("only-log", now - 60),
              transcriptValue("listed", now - 300),
              packed("cowork-remote-sessions and conversations_v, no V8 here"),
              // A transcript marker without a readable payload still counts as a marker.
              packed("hub_transcript \xFF\x0F o broken")});
    writeLog(home, "000006.log", {transcriptValue("only-log", now - 120)});
    // Not a log by its name; and a FIFO named like one is refused, not waited on.
    writeLog(home, "000007.ldb", {transcriptValue("table-only", now)});
    // Opening a FIFO that has no writer blocks, so a reader that merely trusted the name would
    // hang the test here.
    ASSERT_EQ(
        mkfifo(QFile::encodeName(ClaudeAppCache::searchDirectories(test::claudeAppRoot(home))[1] +
                                 QStringLiteral("/000008.log"))
                   .constData(),
               0600),
        0);

    const LogChats found = logChats(test::claudeAppRoot(home));
    // Five values from 000004.log and one from 000006.log; the .ldb file adds none.
    EXPECT_EQ(found.values, 6);
    EXPECT_EQ(found.transcripts, 4);
    EXPECT_EQ(found.markers,
              (std::map<QString, int>{
                  {"conversations_v", 1}, {"cowork-remote-sessions", 1}, {"hub_transcript", 5}}));

    Writer writer;
    writer.now = now;
    writer.tagger.tag(QStringLiteral("earlier")); // C1 went to another section
    log(test::claudeAppRoot(home), writer);
    // "only-log" was written with ages of 7200, 60 and 120 seconds. The newest date wins, not the
    // last file, so it shows 60s.
    EXPECT_EQ(writer.lines,
              (QStringList{"",
                           "== IndexedDB log (every value written, of which Purrlot reads each "
                           "key's newest): 6 values",
                           "conversations_v: 1", "cowork-remote-sessions: 1", "hub_transcript: 5",
                           "C2  last message:60s  ONLY IN THE LOG",
                           "C3  last message:5m  also seen elsewhere"}));
}
