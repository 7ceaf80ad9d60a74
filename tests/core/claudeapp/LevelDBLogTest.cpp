/*
 * Builds LevelDB log bytes by hand and checks what LevelDBLog makes of them. The helpers nest as
 * the format does: putEntry() and deleteEntry() make entries, batch() puts the batch header before
 * them, and record() wraps the result, or a fragment of it, in a block record. records() is tested
 * for joining fragments and values() for the puts inside, with cut and malformed input among the
 * cases. The last test reads a log file from the fixtures.
 */
#include "core/claudeapp/LevelDBLog.h"

#include "core/claudeapp/V8Reader.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Four checksum bytes, the length with its low byte first, then the type: seven bytes in all. A
// length of 300 is stored as 2c 01, and two bytes hold no more than 65535.
QByteArray header(qsizetype length, int type)
{
    QByteArray h(4, '\0'); // checksum, never verified
    h.append(char(length & 0xff));
    h.append(char(length >> 8));
    h.append(char(type));
    return h;
}

// Type 1 is a full record; 2, 3 and 4 are the first, middle and last fragments of a longer one.
QByteArray record(const QByteArray& payload, int type = 1)
{
    return header(payload.size(), type) + payload;
}

// Seven bits to a byte, lowest first, with the top bit set while more follow: 300 becomes ac 02.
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

QByteArray putEntry(const QByteArray& key, const QByteArray& value)
{
    return QByteArray(1, '\x01') + varint(key.size()) + key + varint(value.size()) + value;
}

// Has no value part, so a reader must go straight on to the next entry after the key.
QByteArray deleteEntry(const QByteArray& key)
{
    return QByteArray(1, '\x00') + varint(key.size()) + key;
}

// The twelve bytes stand for the sequence number and the entry count. Filled with 7s, the count
// never fits the entries, so the expected values show that the reader goes by the bytes and not by
// the count.
QByteArray batch(const QByteArray& entries)
{
    return QByteArray(12, '\x07') + entries;
}

// Pads a log to the given position with zero-type-free filler records.
void padTo(QByteArray& log, qsizetype position)
{
    while (log.size() < position) {
        // The gap must be at least one header wide. From 12 to 32768, the first filler has 30000
        // bytes and ends at 30019; the second has 2742 and ends exactly at 32768.
        const qsizetype room = position - log.size() - LevelDBLog::headerSize;
        log.append(record(QByteArray(std::min<qsizetype>(room, 30000), 'f'), 9));
    }
}

} // namespace

TEST(LevelDBLog, Values)
{
    const QByteArray oneValue = record(batch(putEntry("k", "v")));
    struct Case {
        const char* name;
        QByteArray log;
        std::vector<QByteArray> values;
    };
    // The filler's type 9 lies between the fragments and must be skipped without dropping the
    // record being joined.
    QByteArray threeBlocks = record("first", 2);
    padTo(threeBlocks, LevelDBLog::blockSize);
    threeBlocks += record("middle", 3);
    padTo(threeBlocks, 2 * LevelDBLog::blockSize);
    threeBlocks += record("last", 4);

    QByteArray trailer;
    // Leaves six bytes in the 32768-byte block, one too few for a header, so the next record
    // starts at the following block.
    padTo(trailer, 32762);
    trailer += QByteArray(6, '\0') + oneValue;

    // 22 bytes: the batch header of 12 and two puts of 5. The cuts at 14, 15 and 17 below
    // therefore fall inside the first put or just after it.
    const QByteArray whole = batch(putEntry("a", "A") + putEntry("b", "B"));
    // The lengths that overrun are deliberate: a header claiming 100 bytes before 5, a value
    // claiming 9 before 2, a key claiming 9 before 1. Reading stops there and keeps the puts
    // already found.
    const std::vector<Case> cases = {
        {"six bytes", QByteArray(6, '\x01'), {}},
        {"one put", oneValue, {"v"}},
        {"deletion then put", record(batch(deleteEntry("gone") + putEntry("k", "w"))), {"w"}},
        {"fragments joined",
         record(whole.left(14), 2) + record(whole.mid(14, 3), 3) + record(whole.mid(17), 4),
         {"A", "B"}},
        {"a second first fragment replaces the first",
         record("junk", 2) + record(whole.left(15), 2) + record(whole.mid(15), 4),
         {"A", "B"}},
        {"type zero ends the log", oneValue + header(3, 0) + "xyz" + oneValue, {"v"}},
        {"payload past the end", oneValue + header(100, 1) + "short", {"v"}},
        {"unfinished record is dropped", oneValue + record(whole.left(14), 2), {"v"}},
        {"value past its record keeps earlier puts",
         record(batch(putEntry("a", "A") + QByteArray("\x01\x01k\x09xx", 6))),
         {"A"}},
        {"key past its record", record(batch(QByteArray("\x01\x09k", 3))), {}},
        {"varint longer than ten bytes",
         record(batch(QByteArray(1, '\x01') + QByteArray(11, '\x80'))),
         {}},
        {"header in the block trailer is skipped", trailer, {"v"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LevelDBLog::values(c.log), c.values) << c.name;
    }
    // Checked through records() because the joined text is no batch and holds no puts.
    const auto records = LevelDBLog::records(threeBlocks);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], QByteArray("firstmiddlelast"));
}

TEST(LevelDBLog, FragmentsOutsideARecordAreDropped)
{
    // A last fragment yields a record only if a first one is open, and a full record discards an
    // open one. So "junk", "whole", "tail" gives just "whole": by the time "tail" comes, nothing
    // is open.
    const struct {
        const char* name;
        QByteArray log;
        std::vector<QByteArray> records;
    } cases[] = {
        {"last with no first", record("tail", 4) + record("whole"), {"whole"}},
        {"middle and last with no first", record("mid", 3) + record("tail", 4), {}},
        {"last after a finished record", record("a", 2) + record("b", 4) + record("c", 4), {"ab"}},
        {"full after an unfinished first",
         record("junk", 2) + record("whole") + record("tail", 4),
         {"whole"}},
        {"full after an unfinished first, then middle and last",
         record("junk", 2) + record("whole") + record("mid", 3) + record("tail", 4),
         {"whole"}},
        {"a fresh first after a full",
         record("junk", 2) + record("whole") + record("x", 2) + record("y", 4),
         {"whole", "xy"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LevelDBLog::records(c.log), c.records) << c.name;
    }
}

TEST(LevelDBLog, ReadsTheLogLibLevelDBWrote)
{
    QFile file(QStringLiteral(PURRLOT_FIXTURES "/claudeapp/Claude/IndexedDB/"
                                               "https_claude.ai_0.indexeddb.leveldb/000004.log"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto values = LevelDBLog::values(file.readAll());
    // Must stop the test on failure, since the lines below index up to values[3].
    ASSERT_EQ(values.size(), 4u);
    const auto first = V8Reader::document(values[0]);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(first.value().field(u"uuid")->text(), QStringLiteral("log-1"));
    // The name includes a character outside Latin-1, so it tests more than one-byte text.
    EXPECT_EQ(first.value().field(u"name")->text(), QString::fromUtf8("Résumé — naïve ☺"));
    EXPECT_TRUE(values[2].startsWith(QByteArray("\x01\xff\x11\x02", 4)));
    // The explicit length keeps the final zero byte in the comparison.
    EXPECT_EQ(values[3], QByteArray("\x01\xff\x11\x01\x90\x4e\x00", 7));
}
