/*
 * Checks how the list of tasks is found on disk, parsed from V8-serialized bytes and kept in a
 * cache. Small builders put V8 values together byte by byte; the parse tests hand these straight
 * to the parser, while the later ones write them below a temporary home so that folder search,
 * choice of file and rereading take part too. FakeQueue holds background work back until a test
 * runs it, and CacheSetup joins it to a cache, a count of notices and file times set by the test.
 * A cache test therefore goes in steps: write a file, call entries, run the queue, then look at
 * the ids. The closing test reads a blob that V8 wrote itself, which checks the hand-made bytes
 * against the real format.
 */
#include "core/claudeapp/CoworkCatalogue.h"

#include "core/base/BackgroundQueue.h"
#include "support/Bytes.h"
#include "support/LevelDBFolder.h"
#include "support/TempHome.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;
using Entry = CoworkCatalogue::Entry;

namespace {

// A V8 one-byte string value.
QByteArray str(const QByteArray& text)
{
    // The length takes a single byte here, while V8 writes it as a varint whose high bit announces
    // another byte. Text passed in must therefore stay below 128 bytes.
    return QByteArray(1, '"') + char(text.size()) + text;
}

// A V8 date value of `unixSeconds`.
QByteArray dateValue(double unixSeconds)
{
    // V8 stores a date as a double of milliseconds in the machine's own byte order, so 1740823200
    // seconds goes out as 1740823200000.0 behind the tag 'D'.
    const double millis = unixSeconds * 1000.0;
    QByteArray out(1, 'D');
    out.append(reinterpret_cast<const char*>(&millis), 8);
    return out;
}

constexpr double ten = 1740823200;  // 2025-03-01 10:00 UTC
constexpr double nine = ten - 3600; // 09:00

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// Bytes no Snappy probe reads, so that a file stays as written.
const QByteArray rawLead(16, '\xff');

// Stands in for the background thread: work is stored, the delay is ignored, and nothing runs
// until runAll. This lets a test look at the cache between the moment a parse is queued and the
// moment it is done.
class FakeQueue final : public BackgroundQueue {
public:
    void after(double, std::function<void()> work) override { m_work.push_back(std::move(work)); }
    int size() const { return int(m_work.size()); }
    void runAll()
    {
        // The list is moved out before anything runs, because a job may call after() and grow
        // m_work during the loop. Work queued that way waits for the next runAll.
        auto work = std::move(m_work);
        m_work.clear();
        for (auto& w : work)
            w();
    }

private:
    std::vector<std::function<void()>> m_work;
};

// Gives the file a fixed modification time, so that which file is newest depends on the test and
// not on how fast it runs. Call it after the last write to the file, since a write moves the time
// again. A failed ASSERT leaves this helper but not the test that called it.
void setModified(const QString& file, qint64 unixSeconds)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC),
                              QFileDevice::FileModificationTime));
}

// A catalogue of one task, as the app writes it.
QByteArray catalogue(const QByteArray& id, const QByteArray& title)
{
    return rawLead + str("cowork-local-sessions") + str("sessionId") + str(id) + str("title") +
           str(title);
}

} // namespace

TEST(CoworkCatalogue, Folders)
{
    test::TempHome home;
    const QString blobs = CoworkCatalogue::blobDirectory(home.paths());
    EXPECT_EQ(blobs,
              home.paths().configHome + "/Claude/IndexedDB/https_claude.ai_0.indexeddb.blob");
    // The order matters to callers: the blob folder comes first and the LevelDB folder second, and
    // tests below take the latter by index 1.
    const auto folders = CoworkCatalogue::searchDirectories(blobs);
    EXPECT_EQ(folders[0], blobs);
    EXPECT_EQ(folders[1],
              home.paths().configHome + "/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb");
}

TEST(CoworkCatalogue, ParsesRecordsOfKeysAndValues)
{
    // The two-record example: the running flag written before a record's "sessionId" is its own.
    const QByteArray twoRecords = str("sessionId") + str("cse_A") + str("title") + str("T1") +
                                  str("isRunning") + "T" + str("sessionId") + str("cse_B") +
                                  str("title") + str("T2");
    // The flag after T1 is held until the next "sessionId", which closes cse_A and opens cse_B. So
    // cse_A comes out with false and cse_B with true, although the flag stands before cse_B's id.
    std::vector<Entry> entries = CoworkCatalogue::parse(twoRecords);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], (Entry{text("cse_A"), text("T1"), {}, false, {}, false, {}}));
    EXPECT_EQ(entries[1], (Entry{text("cse_B"), text("T2"), {}, false, {}, true, {}}));

    // The rules these rows pin down: a record needs a cse_ id to give an entry, and a title counts
    // for it once that id has been read. A key whose value is not of the expected kind clears the
    // field, so "title" followed by 'x' drops T1 and does not pick up T2. A running flag is taken
    // over at a "sessionId" and nowhere else, which is why the row without one expects false.
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<Entry> expected;
    } cases[] = {
        {"every field",
         str("sessionId") + str("cse_A") + str("title") + str("Plan") + str("liveStatus") +
             str("awaiting") + str("isArchived") + "T" + str("lastActivityAt") + dateValue(ten) +
             str("boundDeviceId") + str("dev-1"),
         {{text("cse_A"), text("Plan"), text("awaiting"), true, Date::fromUnix(ten), false,
           text("dev-1")}}},
        {"a title with no value where the key ends replaces the earlier one",
         str("sessionId") + str("cse_A") + str("title") + str("T1") + str("title") + "x" +
             str("T2"),
         {{text("cse_A"), {}, {}, false, {}, false, {}}}},
        {"keys before the id are ignored",
         str("sessionId") + str("title") + str("Early") + str("cse_A"),
         {{text("cse_A"), {}, {}, false, {}, false, {}}}},
        {"a second id replaces the first without finishing the record",
         str("sessionId") + str("cse_A") + str("title") + str("T") + str("cse_B"),
         {{text("cse_B"), text("T"), {}, false, {}, false, {}}}},
        {"archived written as false",
         str("sessionId") + str("cse_A") + str("isArchived") + "F",
         {{text("cse_A"), {}, {}, false, {}, false, {}}}},
        {"archived as the last bytes",
         str("sessionId") + str("cse_A") + str("isArchived"),
         {{text("cse_A"), {}, {}, false, {}, false, {}}}},
        {"an id with no sessionId before it keeps the flag of the start",
         str("isRunning") + "T" + str("cse_A"),
         {{text("cse_A"), {}, {}, false, {}, false, {}}}},
        {"no task id", str("sessionId") + str("title") + str("T"), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CoworkCatalogue::parse(c.data), c.expected) << c.name;
}

TEST(CoworkCatalogue, EachValueOfALogIsReadByItself)
{
    // The first value's last record ends with a running flag of no record, and the second
    // value holds a title ahead of its records: neither reaches a record of the other value.
    const QByteArray first = str("cowork-local-sessions") + str("sessionId") + str("cse_A") +
                             str("title") + str("A") + str("isRunning") + "T";
    const QByteArray second = str("cowork-remote-sessions") + str("title") + str("Remote") +
                              str("sessionId") + str("cse_B") + str("title") + str("B") +
                              str("sessionId") + str("cse_A") + str("title") + str("A again") +
                              str("lastActivityAt") + dateValue(ten);
    // Were the two values joined, the trailing flag would mark cse_B as running and "Remote" would
    // become the title of cse_A. Passing them as a list makes the parser start afresh at each one,
    // yet records of the same task are still merged across them.
    const std::vector<Entry> entries = CoworkCatalogue::parse({first, second});
    ASSERT_EQ(entries.size(), 2u);
    // The dated record from the second value replaces the undated one from the first. It takes
    // over the place of cse_A in the list and does not move behind cse_B.
    EXPECT_EQ(entries[0],
              (Entry{text("cse_A"), text("A again"), {}, false, Date::fromUnix(ten), false, {}}));
    EXPECT_EQ(entries[1], (Entry{text("cse_B"), text("B"), {}, false, {}, false, {}}));
}

TEST(CoworkCatalogue, KeepsTheLatestRecordOfATask)
{
    // Leaves out the "lastActivityAt" key entirely when no time is given, which differs from
    // writing a date of zero.
    const auto record = [](const QByteArray& title, std::optional<double> at) {
        QByteArray out = str("sessionId") + str("cse_A") + str("title") + str(title);
        if (at)
            out += str("lastActivityAt") + dateValue(*at);
        return out;
    };
    // The later time wins wherever it stands: 10:00 beats 09:00 in both orders. With equal times,
    // or none on either side, the record further on in the data wins.
    struct Case {
        QByteArray data;
        const char* title;
    } cases[] = {
        {record("ten", ten) + record("nine", nine), "ten"},
        {record("nine", nine) + record("ten", ten), "ten"},
        {record("first", {}) + record("second", {}), "second"},
        {record("first", ten) + record("second", ten), "second"},
    };
    for (const Case& c : cases) {
        const std::vector<Entry> entries = CoworkCatalogue::parse(c.data);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].title, text(c.title));
    }
}

TEST(CoworkCatalogue, Status)
{
    using S = SessionStatus;
    // A written status outranks the running flag. The flag decides just when there is no status,
    // so "completed" and the unknown "paused" both give idle even with the flag set.
    EXPECT_EQ(CoworkCatalogue::status(std::nullopt, true), S::busy);
    EXPECT_EQ(CoworkCatalogue::status(std::nullopt, false), S::idle);
    EXPECT_EQ(CoworkCatalogue::status(text("awaiting"), false), S::waiting);
    EXPECT_EQ(CoworkCatalogue::status(text("running"), false), S::busy);
    EXPECT_EQ(CoworkCatalogue::status(text("completed"), true), S::idle);
    EXPECT_EQ(CoworkCatalogue::status(text("paused"), true), S::idle);
}

TEST(CoworkCatalogue, ContentsTriesTheLastGoodFileFirst)
{
    test::TempHome home;
    const QString blobs = CoworkCatalogue::blobDirectory(home.paths());
    QStringList files;
    // Times rise by ten seconds with the index, so f8 is the newest and f0 the oldest. Going back
    // from f8, the first file with a catalogue is f5, then f3, then f0.
    for (int i = 0; i < 9; ++i) {
        const QByteArray body = i == 0 || i == 3 || i == 5
                                    ? catalogue("cse_" + QByteArray::number(i), "T")
                                    : rawLead + "nothing";
        files.append(home.write(
            QDir(home.path()).relativeFilePath(blobs) + "/f" + QString::number(i), body));
        setModified(files.last(), 1'700'000'000 + i * 10);
    }
    CoworkCatalogue::Remembered lastGood;
    ClaudeAppCache::Decompressed cache;
    // The newest file with a marker wins; the oldest of nine is no candidate at all.
    const auto first = CoworkCatalogue::contents(blobs, lastGood, cache);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->contains("cse_5"));
    EXPECT_EQ(lastGood.url(), files[5]);

    // f5 is newer and still holds a catalogue, so getting cse_3 back shows that the remembered
    // file is tried before the search by time.
    lastGood.set(files[3]);
    const auto remembered = CoworkCatalogue::contents(blobs, lastGood, cache);
    ASSERT_TRUE(remembered.has_value());
    EXPECT_TRUE(remembered->contains("cse_3"));

    // Left with a catalogue only in the oldest of nine files: it is no candidate.
    for (int i : {3, 5}) {
        home.write(QDir(home.path()).relativeFilePath(files[i]), rawLead + "nothing");
        // Rewriting moves the time to now; setting it back keeps the order of the nine files. The
        // remembered f3 no longer holds a catalogue, and the shared cache must not answer with its
        // earlier bytes.
        setModified(files[i], 1'700'000'000 + i * 10);
    }
    EXPECT_FALSE(CoworkCatalogue::contents(blobs, lastGood, cache).has_value());
    // With f8 gone eight files are left, so f0 moves from ninth place to eighth and becomes a
    // candidate.
    QFile::remove(files[8]);
    const auto oldest = CoworkCatalogue::contents(blobs, lastGood, cache);
    ASSERT_TRUE(oldest.has_value());
    EXPECT_TRUE(oldest->contains("cse_0"));
}

namespace {

// Declaration order is part of the design: blobs is computed from home, and cache takes pointers
// to queue, lastGood and files, so it must be built after them and destroyed before them. The
// notice callback captures this, so an instance must stay where it was made.
struct CacheSetup {
    test::TempHome home;
    QString blobs = CoworkCatalogue::blobDirectory(home.paths());
    FakeQueue queue;
    int news = 0;
    CoworkCatalogue::Remembered lastGood;
    ClaudeAppCache::Decompressed files;
    CoworkCatalogue::Cache cache{{&queue, [this] { ++news; }, &lastGood, &files}};

    QString write(const QString& folder, const QString& name, const QByteArray& bytes,
                  qint64 unixSeconds)
    {
        const QString file =
            home.write(QDir(home.path()).relativeFilePath(folder) + u'/' + name, bytes);
        setModified(file, unixSeconds);
        return file;
    }
    QStringList ids()
    {
        QStringList out;
        // peek takes no folder, so this shows the list the cache holds at the moment without
        // asking it to compare files.
        for (const Entry& e : cache.peek())
            out.append(e.id);
        return out;
    }
};

} // namespace

TEST(CoworkCatalogue, CacheParsesOnTheCallerOnlyWhenNothingIsCached)
{
    CacheSetup s;
    // No files at all: nothing to sign, nothing parsed.
    EXPECT_TRUE(s.cache.entries(s.blobs).empty());
    EXPECT_EQ(s.cache.parses(), 0);

    // Files without a catalogue: every read parses again, on the caller's thread.
    s.write(s.blobs, "other", rawLead + "nothing", 1'700'000'000);
    EXPECT_TRUE(s.cache.entries(s.blobs).empty());
    EXPECT_TRUE(s.cache.entries(s.blobs).empty());
    // An empty result is not kept as a cached list, so both reads parse: the count goes from 0 to
    // 2 and the queue stays empty.
    EXPECT_EQ(s.cache.parses(), 2);
    EXPECT_EQ(s.queue.size(), 0);

    const QString file = s.write(s.blobs, "cat", catalogue("cse_one", "One"), 1'700'000'100);
    const std::vector<Entry> first = s.cache.entries(s.blobs);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].id, text("cse_one"));
    EXPECT_EQ(s.cache.parses(), 3);

    // Unchanged files: the cached list, no parse.
    EXPECT_EQ(s.cache.entries(s.blobs), first);
    EXPECT_EQ(s.cache.parses(), 3);

    // A changed file: the old list at once, one parse in the background, one notice.
    s.write(s.blobs, "cat", catalogue("cse_two", "Two"), 1'700'000'200);
    EXPECT_EQ(s.cache.entries(s.blobs), first);
    EXPECT_EQ(s.cache.entries(s.blobs), first);
    // Both reads saw the changed file and got the old list, but the second must not queue another
    // parse while the first is still waiting.
    EXPECT_EQ(s.queue.size(), 1);
    s.queue.runAll();
    EXPECT_EQ(s.news, 1);
    EXPECT_EQ(s.ids(), QStringList{"cse_two"});

    // A background parse that finds nothing keeps the old list and says nothing.
    s.write(s.blobs, "cat", rawLead + "gone", 1'700'000'300);
    EXPECT_EQ(s.ids(), QStringList{"cse_two"});
    s.cache.entries(s.blobs);
    s.queue.runAll();
    // The count stays at 1 from the earlier change: a notice tells of a new list, and a parse
    // without a catalogue brings none.
    EXPECT_EQ(s.news, 1);
    EXPECT_EQ(s.ids(), QStringList{"cse_two"});
    (void)file;
}

TEST(CoworkCatalogue, ACatalogueInTheLevelDBFolderIsReadAgainWhenItChanges)
{
    CacheSetup s;
    const QString leveldb = CoworkCatalogue::searchDirectories(s.blobs)[1];
    s.write(s.blobs, "unrelated", rawLead + "nothing", 1'700'000'000);
    test::LevelDBFolder db(leveldb);
    db.put("catalogue", catalogue("cse_one", "One"));
    ASSERT_EQ(s.cache.entries(s.blobs).size(), 1u);

    // Only the LevelDB folder changes; the blob folder's newest file stays the same. The
    // value written over is gone, though the log still holds it.
    db.put("catalogue", catalogue("cse_two", "Two"));
    s.cache.entries(s.blobs);
    // The first read parsed on the caller because nothing was cached, so this one job comes from
    // the second put alone.
    ASSERT_EQ(s.queue.size(), 1);
    s.queue.runAll();
    EXPECT_EQ(s.ids(), QStringList{"cse_two"});
    EXPECT_EQ(s.news, 1);

    // The same once the app has compacted its files.
    db.compact();
    db.put("other", "nothing");
    s.cache.entries(s.blobs);
    s.queue.runAll();
    EXPECT_EQ(s.ids(), QStringList{"cse_two"});
}

namespace {

// Every regular file below `folders` gets one time, as writes within one tick of the file
// system's clock leave them; `newest`, when given, a second more.
void tieTimes(const QStringList& folders, const QString& newest)
{
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // An empty `newest` equals no path, which leaves every file at the same second.
            // Nanoseconds are zero so that no finer part of the time can tell files apart.
            const timespec at{1'700'000'000 + (file == newest ? 1 : 0), 0};
            const timespec times[2] = {at, at};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        }
    }
}

QStringList filesBelow(const QStringList& folders)
{
    // Walks with the same filters and folder strings as tieTimes, which compares paths as text; a
    // path spelled another way would never match there.
    QStringList out;
    for (const QString& folder : folders) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next());
    }
    return out;
}

} // namespace

TEST(CoworkCatalogue, EveryWriteChangesTheSignatureWhateverTheFileTimes)
{
    // Whichever file counts as the newest (each in turn stands a second ahead, then all tie),
    // a put to the database and a new blob file each change what the cache compares.
    test::TempHome home;
    const QString blobs = CoworkCatalogue::blobDirectory(home.paths());
    const QString leveldb = CoworkCatalogue::searchDirectories(blobs)[1];
    const QString relativeBlobs = QDir(home.path()).relativeFilePath(blobs);
    home.write(relativeBlobs + "/1/00/a", rawLead + "one");
    test::LevelDBFolder db(leveldb);
    db.put("catalogue", catalogue("cse_one", "One"));
    const QStringList folders{blobs, leveldb};
    QStringList newest = filesBelow(folders);
    ASSERT_GE(newest.size(), 4);
    // The empty name adds the round in which no file is ahead. The list is taken before the loop,
    // so blobs added later are never the newest.
    newest.append(QString());

    QString added;
    int round = 0;
    for (const QString& file : newest) {
        SCOPED_TRACE(file.isEmpty() ? QStringLiteral("all tied").toStdString()
                                    : file.toStdString());
        ++round;
        tieTimes(folders, file);
        const std::optional<QString> before = CoworkCatalogue::Cache::signature(blobs);
        ASSERT_TRUE(before.has_value());

        db.put("catalogue", catalogue("cse_" + QByteArray::number(round), "Again"));
        // Times are levelled again after each write, so the signature has to differ through
        // something other than a modification time.
        tieTimes(folders, file);
        const std::optional<QString> afterPut = CoworkCatalogue::Cache::signature(blobs);
        EXPECT_NE(afterPut, before) << "a put to the database";

        // The app writes each blob under a new name; the one before goes.
        if (!added.isEmpty())
            QFile::remove(added);
        // From the second round on, one blob goes and another of the same size comes, for instance
        // n1 and n2. Count, sizes and times in the blob folder then match the round before, and
        // the new name is what differs.
        added = home.write(relativeBlobs + "/1/00/n" + QString::number(round), rawLead + "new");
        tieTimes(folders, file);
        EXPECT_NE(CoworkCatalogue::Cache::signature(blobs), afterPut) << "a new blob file";
    }
}

TEST(CoworkCatalogue, ReadsTheCatalogueAsV8WritesIt)
{
    // A blob file made by V8 itself: Snappy-packed, with a two-byte title and real dates.
    const QString blobs = QStringLiteral(
        PURRLOT_FIXTURES "/claudeapp/cowork/IndexedDB/https_claude.ai_0.indexeddb.blob");
    FakeQueue queue;
    CoworkCatalogue::Remembered lastGood;
    ClaudeAppCache::Decompressed files;
    CoworkCatalogue::Cache cache{{&queue, [] {}, &lastGood, &files}};
    std::vector<Entry> entries = cache.entries(blobs);
    // Sorted by id so that the comparison does not depend on the order in which V8 wrote the
    // records.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.id < b.id; });
    // A Date that hides the double of the same name above, so that ten + 5400 below means 11:30 as
    // a Date.
    const Date ten = Date::fromUnix(1740823200);
    EXPECT_EQ(entries, (std::vector<Entry>{
                           {text("cse_run000000000001"), text("Résumé ☺ plan"), text("running"),
                            false, ten, true, text("device-1")},
                           {text("cse_wait00000000002"),
                            text("Waiting"),
                            text("awaiting"),
                            true,
                            ten + 5400,
                            false,
                            {}},
                       }));
}
