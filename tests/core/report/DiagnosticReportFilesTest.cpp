// How the Claude app's folder and cache files show in the report.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/report/DiagnosticReport.h"
#include "support/ClaudeAppFiles.h"
#include "support/LevelDBFolder.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <snappy.h>
#include <sys/stat.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::TempHome;

// GoogleTest finds this overload through the namespace of QString, the global one, so it must stay
// outside the unnamed namespace below. With it, a failed comparison shows the text itself.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const Date now = Date::fromUnix(1'700'000'000);

void touch(const QString& path, qint64 unixSeconds)
{
    QFile file(path);
    // ReadWrite leaves the content as it is, where WriteOnly would empty the file. A file that
    // cannot be opened keeps its own time, which then shows up as a wrong age in the checks.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC),
                         QFileDevice::FileModificationTime);
}

// Ages in the report count back from the writer's time, so fixing it makes texts such as "8h"
// exact.
Writer writerAtNow()
{
    Writer writer;
    writer.now = now;
    return writer;
}

QString leveldbFolder(const TempHome& home)
{
    // Index 1 relies on the order of the list that searchDirectories returns. If that order
    // changed, the database and the FIFO made by the tests below would land in another folder.
    return ClaudeAppCache::searchDirectories(test::claudeAppRoot(home))[1];
}

} // namespace

TEST(DiagnosticReportFiles, WithoutTheAppFolderOnlyNotFound)
{
    TempHome home;
    Writer writer = writerAtNow();
    layout(ClaudeAppCache::appFolder(home.paths()), writer);
    EXPECT_EQ(writer.lines, (QStringList{"", "== Claude app folder", "not found"}));
    Writer cache = writerAtNow();
    caches(test::claudeAppRoot(home), cache);
    // mid(2) skips the empty line and the heading that open a section.
    EXPECT_EQ(cache.lines.mid(2), QStringList{"none found"});
}

TEST(DiagnosticReportFiles, TheAppFolderLaidOut)
{
    TempHome home;
    const QString claude = ClaudeAppCache::appFolder(home.paths());
    // This file has no line in the expected listing: it is left out and not shown as a
    // placeholder.
    home.write(QStringLiteral(".config/Claude/.DS_Store"), "x");
    home.write(QStringLiteral(".config/Claude/config.json"), "{}");
    home.write(QStringLiteral(".config/Claude/Ann Smith's notes/a"), "x");
    home.write(QStringLiteral(".config/Claude/Local Storage/leveldb/CURRENT"), "x");
    home.write(QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb/"
                              "000003.log"),
               "x");
    home.write(QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.blob/1/00/2"),
               "x");
    // Opening a FIFO for reading blocks until something writes to it, so a layout that opened its
    // entries would hang here.
    ASSERT_EQ(
        mkfifo(QFile::encodeName(claude + QStringLiteral("/SingletonSocket")).constData(), 0600),
        0);
    // Two hours from now, everything just made is two hours old.
    Writer writer;
    writer.now = Date::now() + 7200;
    layout(claude, writer);
    const QStringList lines = writer.lines;
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"", "== Claude app folder"}));
    // The two levels count differently. A top folder counts its direct children, so "Local
    // Storage" has 1 entry although CURRENT lies deeper. A database folder counts everything below
    // it: 1, 1/00 and 1/00/2 make 3 for the blob folder. Upper case sorts before lower, which puts
    // config.json last.
    EXPECT_EQ(lines.mid(2), (QStringList{"<name>/  1 entry  2h", "IndexedDB/  2 entries  2h",
                                         "Local Storage/  1 entry  2h",
                                         "SingletonSocket  2h", // a FIFO: listed, never opened
                                         "config.json  2h", "IndexedDB/",
                                         "  https_claude.ai_0.indexeddb.blob  3 entries  2h",
                                         "  https_claude.ai_0.indexeddb.leveldb  1 entry  2h"}));
}

TEST(DiagnosticReportFiles, Origins)
{
    const QString blob = QStringLiteral("/x/https_claude.ai_0.indexeddb.blob");
    const QString leveldb = QStringLiteral("/x/https_claude.ai_0.indexeddb.leveldb");
    // The text is made from the kind of file, not its name. An extension with a space in it, or
    // one as long as "toolongext", becomes ".?", and a name without an extension that is neither
    // MANIFEST nor CURRENT becomes "file". A blob's numbered path is dropped altogether.
    const std::tuple<QString, QString, QString> rows[] = {
        {leveldb + "/000005.log", leveldb, "leveldb .log"},
        {leveldb + "/LOG.old", leveldb, "leveldb .old"},
        {leveldb + "/MANIFEST-000012", leveldb, "leveldb MANIFEST"},
        {leveldb + "/CURRENT", leveldb, "leveldb CURRENT"},
        {leveldb + "/Journal-1", leveldb, "leveldb file"},
        {leveldb + "/000005.ldb", leveldb, "leveldb .ldb"},
        {leveldb + "/a.Ann Smith", leveldb, "leveldb .?"},
        {leveldb + "/a.toolongext", leveldb, "leveldb .?"},
        {blob + "/1/00/2", blob, "blob file"},
    };
    for (const auto& [file, folder, text] : rows)
        EXPECT_EQ(origin(file, folder), text) << file.toStdString();
}

TEST(DiagnosticReportFiles, FormatsByTheFirstBytes)
{
    TempHome home;
    // A LevelDB table is recognised by the eight bytes at its end, not by its extension. The 40
    // filler bytes and these 8 make up the 48 bytes of a table's footer; 000006.ldb below has the
    // same length without the ending and reads as text.
    QByteArray table(40, 'x');
    table.append(QByteArray("\x57\xFB\x80\x8B\x24\x75\x47\xDB", 8));
    // Rows with zero bytes need an explicit length, since a plain literal would stop at the first
    // zero. A .log file is known by its name, as its bytes have no fixed start. Content that fits
    // nothing shows as hex of at most four bytes: "bin" has five and gives 00010203, and the
    // carriage return keeps "crlf" from counting as text.
    const std::tuple<QString, QByteArray, QString> rows[] = {
        {"empty", "", "empty"},
        {"framed", QByteArray("\xFF\x06\x00\x00sNaPpY\x01", 11), "snappy-framed"},
        {"gz", QByteArray("\x1F\x8B\x08", 3), "gzip"},
        {"zst", QByteArray("\x28\xB5\x2F\xFD\x00", 5), "zstd"},
        {"zip", QByteArray("PK\x03\x04", 4), "zip"},
        {"db", QByteArray("SQLite format 3"), "sqlite"},
        {"value", QByteArray("\xFF\x11\x02rest", 7), "indexeddb-v17-snappy"},
        {"packed", QByteArray("\xFF\x0F\x01", 3), "indexeddb-v15-packing 01"},
        {"short", QByteArray("\xFF\x10", 2), "ff10"},
        {"000005.ldb", table, "leveldb-table"},
        {"000006.ldb", QByteArray(48, 'x'), "text"},
        {"000004.log", QByteArray("\x01\x02\x03", 3), "leveldb-log"},
        {"list.txt", "[1,2]", "json"},
        {"CURRENT", "MANIFEST-000002\n", "text"},
        {"crlf", "a\r\n", "610d0a"},
        {"bin", QByteArray("\x00\x01\x02\x03\x04", 5), "00010203"},
    };
    for (const auto& [name, bytes, text] : rows)
        EXPECT_EQ(format(home.write(name, bytes)), text) << name.toStdString();
    EXPECT_EQ(format(home.path() + QStringLiteral("/missing")), QStringLiteral("unreadable"));
    const QString fifo = home.path() + QStringLiteral("/fifo.log");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The .log name alone would have given leveldb-log, so this shows that the kind of file is
    // checked before the name.
    EXPECT_EQ(format(fifo), QStringLiteral("unreadable"));
}

TEST(DiagnosticReportFiles, CacheFilesNumberedAcrossBothFolders)
{
    TempHome home;
    // Each blob is a minute older than the one before, so the first one written is the newest and
    // becomes F1.
    for (int i = 0; i < 5; ++i)
        test::writeClaudeBlob(home, QString::number(i + 2), "plain", 1'700'000'000 - 60 * i);
    // The tables are an hour apart: number 000000 has age 0s and number 000008 has age 8h. They
    // follow the five blobs, which makes them F6 to F14.
    for (int i = 0; i < 9; ++i) {
        const QString file = home.write(QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0."
                                                       "indexeddb.leveldb/%1.ldb")
                                            .arg(i, 6, 10, QLatin1Char('0')),
                                        "hub_transcript conversations_v");
        touch(file, 1'700'000'000 - 3600 * i);
    }
    Writer writer = writerAtNow();
    caches(test::claudeAppRoot(home), writer);
    // Every table of a database without a MANIFEST, by number, however many there are.
    const QStringList lines = writer.lines.mid(2);
    ASSERT_EQ(lines.size(), 14);
    // The 10 bytes are a 3-byte header, 1 byte of Snappy length, 1 literal tag and the 5 letters
    // of "plain". The text unpacks but is no V8 value, so parsing fails.
    EXPECT_EQ(lines[0], QStringLiteral("F1  blob file  format:indexeddb-v17-snappy  10 bytes → 5 "
                                       "unpacked  0s  markers: none  parse: failed"));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("F5  blob file  ")));
    // The markers come out in alphabetical order, although the file holds them the other way
    // round.
    EXPECT_EQ(lines[5], QStringLiteral("F6  leveldb .ldb  format:text  30 bytes → 30 unpacked  0s"
                                       "  markers: conversations_v hub_transcript  parse: failed"));
    EXPECT_TRUE(lines[13].startsWith(QStringLiteral("F14  leveldb .ldb  ")));
    EXPECT_TRUE(lines[13].contains(QStringLiteral("  8h  ")));
}

// A file with no bytes reads as empty wherever it stands, a blob as much as a log: it holds
// nothing to parse, which is no failure.
TEST(DiagnosticReportFiles, AnEmptyFileReadsAsEmpty)
{
    TempHome home;
    const QString folder = QFileInfo(test::writeClaudeBlob(home, "2", "plain")).path();
    // home.write takes paths relative to the home, so the folder of the first blob is turned back
    // into one. The empty file is dated ten minutes earlier to make it F2.
    const QString blob = home.write(QDir(home.path()).relativeFilePath(folder + "/3"), "");
    touch(blob, 1'700'000'000 - 600);
    Writer writer = writerAtNow();
    caches(test::claudeAppRoot(home), writer);
    EXPECT_EQ(writer.lines.mid(2), (QStringList{"F1  blob file  format:indexeddb-v17-snappy  10 "
                                                "bytes → 5 unpacked  0s  markers: none  parse: "
                                                "failed",
                                                "F2  blob file  format:empty  0 bytes → 0 "
                                                "unpacked  10m  markers: none  parse: empty"}));
}

TEST(DiagnosticReportFiles, AParsedFileShowsItsShapeAndOthersAWord)
{
    TempHome home;
    // This holds three objects, the root, its state and the one entry in data, which is the count
    // expected below; the arrays are not counted.
    const V8Value document = test::v8Object(
        {{"queryKey", test::v8Array({test::v8("cowork-local-sessions")})},
         {"state", test::v8Object({{"data", test::v8Array({test::v8Object(
                                                {{"title", test::v8("Ann's secret task")}})})}})}});
    test::writeClaudeBlob(home, "2", test::v8Document(document), 1'700'000'000 - 30);
    const QString big = home.write(
        QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb/000009.ldb"),
        "");
    // Larger than anything the readers take: counted, not read (sparse, so it costs no disk).
    ASSERT_TRUE(QFile::resize(big, ClaudeAppCache::maxFileSize + 1));
    touch(big, 1'700'000'000 - 90);
    // The FIFO gets no line of its own: the last line checked below is still F2, the oversized
    // table.
    const QString fifo = leveldbFolder(home) + QStringLiteral("/000010.log");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    Writer writer = writerAtNow();
    caches(test::claudeAppRoot(home), writer);
    const QStringList lines = writer.lines.mid(2);
    // Guards the indexing below, which would otherwise run past the end of an empty list.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("F1  blob file  format:indexeddb-v17-snappy  ")));
    EXPECT_TRUE(lines[0].endsWith(
        QStringLiteral("unpacked  30s  markers: cowork-local-sessions  parse: 3 objects")));
    // The shape shows keys and types but no values, so the title appears as "text" only. The query
    // kind is the exception and is printed by name.
    EXPECT_EQ(lines.mid(1, 6),
              (QStringList{"    queries: cowork-local-sessions×1",
                           "    cowork-local-sessions schema:", "      data[].title: text",
                           "    commonest shapes:", "      1×  queryKey state", "      1×  data"}));
    // The size is the limit of 134217728 bytes plus one. The first four bytes are still looked at,
    // and the hole in a sparse file reads as zeros, hence the format.
    EXPECT_EQ(lines.last(),
              QStringLiteral("F2  leveldb .ldb  format:00000000  134217729 bytes  90s  "
                             "unreadable"));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Ann")));
}

TEST(DiagnosticReportFiles, TheAppsOwnFixtures)
{
    Writer writer;
    // The fixtures carry whatever time the checkout gave them, so the ages cannot be known in
    // advance.
    writer.now = Date::now();
    caches(QStringLiteral(PURRLOT_FIXTURES "/claudeapp/Claude/IndexedDB"), writer);
    // The files of one folder come newest first; a checkout may give them any order.
    QStringList numbers, blobs, tables;
    for (const QString& line : writer.lines) {
        // Lines with details about a file are indented, so a leading F marks the one line that
        // opens each file.
        if (!line.startsWith(u'F'))
            continue;
        numbers << line.section(QStringLiteral("  "), 0, 0);
        // Fields are parted by two spaces. Fields 1 and 2 are the origin and the format, and the
        // rest is taken from the markers on, which cuts out the sizes and the age.
        const QString file = line.section(QStringLiteral("  "), 1, 2) + u' ' +
                             line.section(QStringLiteral("markers: "), 1);
        (file.startsWith(QStringLiteral("blob")) ? blobs : tables) << file;
    }
    blobs.sort();
    tables.sort();
    // Unlike the other two lists this one is not sorted, so it also checks that the numbering runs
    // on from the blobs to the tables.
    EXPECT_EQ(numbers, (QStringList{"F1", "F2", "F3", "F4", "F5", "F6", "F7"}));
    EXPECT_EQ(blobs,
              (QStringList{"blob file  format:indexeddb-v17-snappy conversations_v  parse: "
                           "failed",
                           "blob file  format:indexeddb-v17-snappy conversations_v "
                           "hub_transcript  parse: 21 objects",
                           "blob file  format:indexeddb-v17-snappy cowork-remote-sessions  "
                           "parse: 8 objects",
                           "blob file  format:indexeddb-v17-snappy hub_transcript  parse: 3 "
                           "objects",
                           "blob file  format:indexeddb-v17-snappy none  parse: 4 objects"}));
    // The database's live table and log, each by the values of it that stand; its CURRENT and
    // MANIFEST only name them.
    EXPECT_EQ(tables, (QStringList{"leveldb .ldb  format:leveldb-table none  parse: 7 objects in "
                                   "7 values",
                                   "leveldb .log  format:leveldb-log none  parse: 3 objects in 4 "
                                   "values"}));
    // Keys the schema rules refuse show as a placeholder, never as themselves.
    EXPECT_TRUE(writer.lines.join(u'\n').contains(QStringLiteral("<key> created_at")));
}

TEST(DiagnosticReportFiles, ADatabaseFileIsDescribedByWhatIsReadOfIt)
{
    TempHome home;
    // A stored value as the app writes it: a Snappy-packed V8 object holding `count` others.
    const auto value = [](int count) {
        // The outer object counts too, so value(count) holds count + 1 objects: value(4) gives 5.
        V8Value::Array items;
        for (int i = 0; i < count; ++i)
            items.push_back(test::v8Object({{"kind", test::v8("item")}}));
        const QByteArray plain =
            test::v8Document(test::v8Object({{"items", V8Value::array(std::move(items))}}));
        std::string packed;
        snappy::Compress(plain.constData(), std::size_t(plain.size()), &packed);
        return QByteArray("\xFF\x11\x02", 3) + QByteArray(packed.data(), qsizetype(packed.size()));
    };
    // Makes a fresh report at each call and keeps only the origin and the parse result of each
    // file, so that the checks below can follow the same database through its changes.
    const auto parses = [&] {
        Writer writer = writerAtNow();
        caches(test::claudeAppRoot(home), writer);
        QStringList out;
        for (const QString& line : writer.lines) {
            if (line.startsWith(u'F'))
                out << line.section(QStringLiteral("  "), 1, 1) + u' ' +
                           line.section(QStringLiteral("  parse: "), 1);
        }
        return out;
    };

    test::LevelDBFolder db(leveldbFolder(home));
    db.put("list", value(8));
    db.put("list", value(4)); // written over: its 5 objects are what the readers read
    db.put("gone", value(2));
    db.remove("gone");
    // The log still holds the 9 objects of the first "list" and the 3 of "gone", but a value
    // written over or removed does not count.
    EXPECT_EQ(parses(), QStringList{"leveldb .log 5 objects"});

    // Reopened, the database moves the log's writes into a table and starts an empty log.
    db.close();
    // LevelDB lets a database be open only once at a time, so it has to be closed before this.
    db.open();
    EXPECT_EQ(parses(), (QStringList{"leveldb .ldb 5 objects", "leveldb .log empty"}));

    // Once a newer log holds the key, nothing of the table is read any more.
    db.put("list", value(1));
    db.put("more", value(1));
    // The table's 3 values are the two writes of "list" and the one of "gone", since writing out
    // the log keeps replaced entries; the removal is no value. The log's two values have 2 objects
    // each, which makes 4.
    EXPECT_EQ(parses(), (QStringList{"leveldb .ldb nothing read of 3 values",
                                     "leveldb .log 4 objects in 2 values"}));
}
