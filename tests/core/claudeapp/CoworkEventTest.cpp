/*
 * Checks that task notifications are found as JSON text inside raw bytes and turned into events
 * with an id, a status and a time. The helpers build one record and its expected event, and the
 * table of cases surrounds such records with junk, cuts them short or rewrites them as UTF-16
 * before scanning. The last test goes through real LevelDB files, where the file name decides how
 * the bytes are unpacked before the same scan runs on them.
 */
#include "core/claudeapp/CoworkEvent.h"

#include "core/base/IsoTimestamp.h"
#include "core/claudeapp/ClaudeAppCache.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Written without spaces because the scan looks for the marker byte by byte. `extra` lands inside
// "properties" after the status, so it must begin with a comma and leave the two closing braces to
// this function.
QByteArray record(const QByteArray& id, const QByteArray& status, const QByteArray& stamp,
                  const QByteArray& extra = {})
{
    return R"({"eventName":"claudeai.cowork.cloud_task_notification","eventTimestamp":")" + stamp +
           R"(","properties":{"session_id":")" + id + R"(","raw_status":")" + status + '"' + extra +
           "}}";
}

// Copies the code units in the machine's byte order, two bytes each, with neither a byte order
// mark nor a terminator.
QByteArray utf16(const QString& text)
{
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

Date at(const char* stamp)
{
    // The result is dereferenced unchecked, so the stamp must be one that IsoTimestamp can parse.
    return *IsoTimestamp::parse(QString::fromLatin1(stamp));
}

CoworkEvent event(const char* id, SessionStatus status, const char* stamp, const char* raw)
{
    return {QString::fromLatin1(id), status, at(stamp), QString::fromLatin1(raw)};
}

const char* t1 = "2025-03-01T12:34:56.789Z";
const char* t2 = "2025-03-01T12:40:00.000Z";

} // namespace

TEST(CoworkEvent, MarkerIsTheOpeningOfARecord)
{
    // The marker runs from the opening brace to the quote that closes the event name: 13 bytes for
    // the brace, key and colon, and 41 for the quoted name. The comma after it is not included.
    EXPECT_EQ(CoworkEvent::marker.size(), 54);
    EXPECT_TRUE(record("a", "idle", t1).startsWith(CoworkEvent::marker));
}

TEST(CoworkEvent, FindsRecordsInRawBytes)
{
    using S = SessionStatus;
    const QByteArray a = record("cse_a", "running", t1);
    const QByteArray b = record("cse_b", "completed", t2);
    // A record whose closing brace lies `distance` bytes after its opening one.
    const auto sized = [](qsizetype distance) {
        QByteArray r = record("cse_big", "idle", "2025-03-01T12:34:56.789Z", R"(,"pad":")");
        const qsizetype fill =
            distance - r.size(); // less the two braces chopped, plus the quote and braces added
        r.chop(2);
        r += QByteArray(fill, 'x') + "\"}}";
        return r;
    };
    // Two braces go, then the fill, a quote and two braces come: the size is the old one - 2 +
    // fill + 3, which is distance + 1. The last brace thus sits at index 8192, the furthest the
    // scan still accepts.
    ASSERT_EQ(sized(8192).size(), 8193);

    // Expected events follow the order of the bytes, whatever the encoding. Braces inside strings
    // do not count towards the closing one. A record that is dropped or never closes does not end
    // the scan, so many rows append b to prove the search goes on. Cutting three bytes off a
    // UTF-16 record removes its last brace and half of the one before, so it cannot close.
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<CoworkEvent> expected;
    } cases[] = {
        {"two records in file order",
         "\x01junk" + a + "\x00\x12" + b + "tail",
         {event("cse_a", S::busy, t1, "running"), event("cse_b", S::idle, t2, "completed")}},
        {"a brace and an escaped quote inside strings",
         record("cse_a", "idle", t1, R"(,"note":"a } and \" and {")"),
         {event("cse_a", S::idle, t1, "idle")}},
        {"closing brace 8192 bytes on", sized(8192), {event("cse_big", S::idle, t1, "idle")}},
        {"closing brace 8193 bytes on", sized(8193), {}},
        {"an unclosed record still lets the one inside it be found",
         CoworkEvent::marker.toByteArray() + R"(,"x":)" + a,
         {event("cse_a", S::busy, t1, "running")}},
        {"requires_action shows as idle",
         record("cse_a", "requires_action", t1),
         {event("cse_a", S::idle, t1, "requires_action")}},
        {"an unknown status is dropped",
         record("cse_a", "queued", t1) + b,
         {event("cse_b", S::idle, t2, "completed")}},
        {"a missing session id is dropped",
         QByteArray(
             R"({"eventName":"claudeai.cowork.cloud_task_notification","eventTimestamp":"2025-03-01T12:34:56.789Z","properties":{"raw_status":"idle"}})") +
             b,
         {event("cse_b", S::idle, t2, "completed")}},
        {"a stamp without T is dropped",
         record("cse_a", "idle", "2025-03-01 12:34:56.789Z") + b,
         {event("cse_b", S::idle, t2, "completed")}},
        {"a space after the brace is no marker",
         QByteArray(
             R"({ "eventName":"claudeai.cowork.cloud_task_notification","eventTimestamp":"2025-03-01T12:34:56.789Z","properties":{"session_id":"x","raw_status":"idle"}})"),
         {}},
        {"a properties value of another type",
         record("cse_a", "idle", t1).replace(R"("session_id":"cse_a")", R"("session_id":5)"),
         {}},
        {"Latin-1 text in another member",
         record("cse_a", "idle", t1, QByteArray(",\"title\":\"Cr\xE8me\"")),
         {event("cse_a", S::idle, t1, "idle")}},
        {"a UTF-16 record between one-byte ones",
         a + QByteArray(1, '\0') +
             utf16(QString::fromUtf8(record("cse_u", "running", t2, R"(,"title":"Задача ✓")"))) + b,
         {event("cse_a", S::busy, t1, "running"), event("cse_u", S::busy, t2, "running"),
          event("cse_b", S::idle, t2, "completed")}},
        {"a UTF-16 record at an odd byte",
         QByteArray("\x00\x01\x02", 3) + utf16(QString::fromLatin1(b)),
         {event("cse_b", S::idle, t2, "completed")}},
        {"a UTF-16 record cut short", utf16(QString::fromLatin1(b)).chopped(3), {}},
        {"nothing", QByteArray(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoworkEvent::scan(c.data), c.expected) << c.name;
}

TEST(CoworkEvent, StatusTable)
{
    EXPECT_EQ(CoworkEvent::statusFor("requires_action"), SessionStatus::idle);
    EXPECT_EQ(CoworkEvent::statusFor("idle"), SessionStatus::idle);
    EXPECT_EQ(CoworkEvent::statusFor("completed"), SessionStatus::idle);
    EXPECT_EQ(CoworkEvent::statusFor("running"), SessionStatus::busy);
    // "awaiting" is a live status in the catalogue but not a raw status here; no value means that
    // the scan drops the record.
    EXPECT_EQ(CoworkEvent::statusFor("awaiting"), std::nullopt);
    EXPECT_EQ(CoworkEvent::statusFor(""), std::nullopt);
}

TEST(CoworkEvent, LocalStorageFilesAsUnpackedByFormat)
{
    // A Latin-1 and a UTF-16 value in the log; one more in a compacted, compressed table.
    const QString folder =
        QStringLiteral(PURRLOT_FIXTURES "/claudeapp/cowork/Local Storage/leveldb");
    // A missing file is reported by name and then scanned as empty bytes, so the comparison fails
    // without reading an empty optional. It has to be EXPECT, since ASSERT cannot be used in a
    // lambda that returns a value.
    const auto scanned = [&](const QString& name) {
        const std::optional<QByteArray> bytes = ClaudeAppCache::readFile(folder + u'/' + name);
        EXPECT_TRUE(bytes.has_value()) << qPrintable(name);
        return CoworkEvent::scanFile(name, bytes.value_or(QByteArray()));
    };
    EXPECT_EQ(scanned("000004.log"),
              (std::vector<CoworkEvent>{event("cse_latin10000000001", SessionStatus::busy,
                                              "2025-03-01T11:00:00.000Z", "running"),
                                        event("cse_utf160000000001", SessionStatus::idle,
                                              "2025-03-01T12:00:00.500Z", "requires_action")}));
    EXPECT_EQ(scanned("000005.ldb"),
              (std::vector<CoworkEvent>{event("cse_table0000000001", SessionStatus::idle,
                                              "2025-03-01T10:00:00.000Z", "completed")}));
    // The table's block is compressed: its raw bytes hold no whole record.
    EXPECT_TRUE(CoworkEvent::scan(*ClaudeAppCache::readFile(folder + "/000005.ldb")).empty());
    // The UTF-16 value in the log happens to read as a Snappy block too: guessing at
    // compression would lose it.
    const QByteArray log = *ClaudeAppCache::readFile(folder + "/000004.log");
    EXPECT_EQ(CoworkEvent::scan(ClaudeAppCache::unpack("000004.log", log).data).size(), 1u);
    // Files that are neither are scanned as they are.
    EXPECT_EQ(CoworkEvent::scanFile("000009.ldb", log.mid(7)).size(), 2u);
}
