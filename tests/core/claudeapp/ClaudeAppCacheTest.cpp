#include "core/claudeapp/ClaudeAppCache.h"

#include "core/base/PurrlotLog.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/claudeapp/V8Reader.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <snappy.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace purrlot;
using Format = ClaudeAppCache::Format;

namespace {

const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp/Claude");

QByteArray packed(const QByteArray& plain)
{
    std::string out;
    snappy::Compress(plain.constData(), std::size_t(plain.size()), &out);
    return QByteArray(out.data(), qsizetype(out.size()));
}

void setModified(const QString& file, qint64 unixSeconds)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC),
                              QFileDevice::FileModificationTime));
}

// The fixture folder, copied below the temporary home's config folder.
QString copyFixtures(const test::TempHome& home)
{
    QDirIterator it(fixtures, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        home.write(QStringLiteral(".config/Claude/") + QDir(fixtures).relativeFilePath(file),
                   in.readAll());
    }
    return ClaudeAppCache::indexedDBRoot(home.paths());
}

std::optional<V8Value> firstValue(const QByteArray& data)
{
    auto value = V8Reader::document(data);
    if (!value.ok()) {
        return std::nullopt;
    }
    return value.value();
}

} // namespace

TEST(ClaudeAppCache, Folders)
{
    const test::TempHome home;
    const QString root = ClaudeAppCache::indexedDBRoot(home.paths());
    EXPECT_EQ(root, home.path() + "/.config/Claude/IndexedDB");
    const auto folders = ClaudeAppCache::searchDirectories(root);
    EXPECT_EQ(folders[0], root + "/https_claude.ai_0.indexeddb.blob");
    EXPECT_EQ(folders[1], root + "/https_claude.ai_0.indexeddb.leveldb");
}

TEST(ClaudeAppCache, CandidatesAreTheEightNewestFiles)
{
    const test::TempHome home;
    QStringList files;
    for (int i = 0; i < 10; ++i) {
        const QString relative =
            (i % 3 == 0 ? QStringLiteral("f/sub/") : QStringLiteral("f/")) + QString::number(i);
        files.append(home.write(relative, "x"));
        setModified(files.last(), 1'700'000'000 + i * 10);
    }
    QDir().mkpath(home.path() + "/f/emptyfolder");
    const QStringList expected = {files[9], files[8], files[7], files[6],
                                  files[5], files[4], files[3], files[2]};
    EXPECT_EQ(ClaudeAppCache::candidates(home.path() + "/f"), expected);
    EXPECT_TRUE(ClaudeAppCache::candidates(home.path() + "/missing").isEmpty());
    ClaudeAppCache::Decompressed cache;
    EXPECT_TRUE(ClaudeAppCache::allUnpackedStamped("x", home.path() + "/missing", cache).empty());
}

TEST(ClaudeAppCache, ProbeForASnappyBlock)
{
    const QByteArray block = packed("hello hello hello hello");
    struct Case {
        const char* name;
        QByteArray data;
        QByteArray expected;
    };
    const std::vector<Case> cases = {
        {"block after three bytes that fail", QByteArray("\xff\xff\xff", 3) + block,
         "hello hello hello hello"},
        {"no block anywhere", QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10),
         QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff", 10)},
        {"an empty block is no answer", QByteArray(1, '\0') + block, "hello hello hello hello"},
        {"zeros stay as they are", QByteArray(12, '\0'), QByteArray(12, '\0')},
        {"a block beyond offset 8 is not looked for", QByteArray(9, '\xff') + block,
         QByteArray(9, '\xff') + block},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClaudeAppCache::decompress(c.data), c.expected) << c.name;
    }
}

TEST(ClaudeAppCache, UnpacksEachFileByItsFormat)
{
    const test::TempHome home;
    const QString root = copyFixtures(home);
    const auto [blobs, leveldb] = ClaudeAppCache::searchDirectories(root);
    ClaudeAppCache::Decompressed cache;

    const auto blob = cache.stamped(blobs + "/1/00/2");
    ASSERT_TRUE(blob);
    EXPECT_EQ(blob->format, Format::snappyBlob);
    const auto blobValue = firstValue(blob->data);
    ASSERT_TRUE(blobValue);
    EXPECT_EQ(blobValue->field(u"name")->text(), QString::fromUtf8("Café plans"));

    const auto log = cache.stamped(leveldb + "/000004.log");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->format, Format::log);
    for (const char* uuid : {"log-1", "log-2", "log-3"}) {
        EXPECT_TRUE(log->data.contains(uuid)) << uuid;
    }

    // Every data block of the table, not only the first.
    const auto table = cache.stamped(leveldb + "/000005.ldb");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->format, Format::table);
    for (int i = 0; i < 7; ++i) {
        EXPECT_TRUE(table->data.contains("table-" + QByteArray::number(i))) << i;
    }

    const auto current = cache.stamped(leveldb + "/CURRENT");
    ASSERT_TRUE(current);
    EXPECT_EQ(current->format, Format::raw);
    EXPECT_EQ(current->data, "MANIFEST-000002\n");

    const QString reference = home.write("refs/a", QByteArray("\xff\x11\x01\x90\x4e", 5));
    EXPECT_EQ(cache.stamped(reference)->format, Format::blobReference);
    EXPECT_TRUE(cache.stamped(reference)->data.isEmpty());

    // A blob whose block does not end with the file is damaged: its bytes stay as they are.
    const QByteArray longer = QByteArray("\xff\x11\x02", 3) + packed("abc") + "!";
    const QString damaged = home.write("refs/b", longer);
    EXPECT_EQ(cache.stamped(damaged)->format, Format::raw);
    EXPECT_EQ(cache.stamped(damaged)->data, longer);

    // An uncompressed value in a blob wrapper with nothing else is found by the probe only
    // when it is a block; plain V8 bytes come back whole.
    const QByteArray plain = QByteArray("\xff\x15\xfe", 3) + QByteArray(12, '\0') +
                             QByteArray("\xff\x0f\x6f\x22\x01k\x22\x01v\x7b\x01", 12);
    const QString plainFile = home.write("refs/c", plain);
    EXPECT_EQ(cache.stamped(plainFile)->format, Format::raw);
    EXPECT_EQ(cache.stamped(plainFile)->data, plain);
}

TEST(ClaudeAppCache, UnchangedFilesAreNotReadAgain)
{
    const test::TempHome home;
    const QString file = home.write("a/file", QByteArray("\xff\x11\x02", 3) + packed("first"));
    setModified(file, 1'700'000'000);
    ClaudeAppCache::Decompressed cache;
    const auto first = cache.stamped(file);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->data, "first");
    EXPECT_EQ(first->stamp, file + "|" + QString::number(QFileInfo(file).size()) + "|1700000000.0");
    EXPECT_EQ(cache.stamped(file), first);
    EXPECT_EQ(cache.reads(), 1);

    // Same size, new date: read again.
    home.write("a/file", QByteArray("\xff\x11\x02", 3) + packed("other"));
    setModified(file, 1'700'000'001);
    const auto second = cache.stamped(file);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->data, "other");
    EXPECT_EQ(cache.reads(), 2);
    EXPECT_FALSE(cache.stamped(home.path() + "/a/missing"));
}

TEST(ClaudeAppCache, MarkerSearch)
{
    const test::TempHome home;
    const QString root = ClaudeAppCache::indexedDBRoot(home.paths());
    const auto [blobs, leveldb] = ClaudeAppCache::searchDirectories(root);
    QStringList files;
    for (int i = 0; i < 7; ++i) {
        files.append(
            home.write(QDir(home.path()).relativeFilePath(blobs) + "/f" + QString::number(i),
                       "has the marker " + QByteArray::number(i)));
        setModified(files.last(), 1'700'000'100 - i);
    }
    const QString other =
        home.write(QDir(home.path()).relativeFilePath(leveldb) + "/000001.log", "");
    ClaudeAppCache::Decompressed cache;
    const auto found = ClaudeAppCache::allUnpackedStamped("marker", root, cache);
    ASSERT_EQ(found.size(), 6u);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(found[std::size_t(i)].stamp.startsWith(files[i] + "|")) << i;
    }
    EXPECT_EQ(cache.reads(), 6); // the sixth result ends the walk
    EXPECT_TRUE(ClaudeAppCache::allUnpackedStamped("absent", root, cache).empty());
    // Only the seventh file was new; the LevelDB folder is read as a database, not here.
    EXPECT_EQ(cache.reads(), 7);
    Q_UNUSED(other);

    // A file that left the candidates leaves the cache; so does everything when none remain.
    QFile::remove(files[0]);
    ClaudeAppCache::allUnpackedStamped("marker", root, cache);
    EXPECT_EQ(cache.reads(), 7);
    QDir(root).removeRecursively();
    cache.stamped(files[1]); // gone too: nothing to read
    EXPECT_TRUE(ClaudeAppCache::allUnpackedStamped("marker", root, cache).empty());
}

TEST(ClaudeAppCache, DroppedFilesAreReadAgainWhenTheyReturn)
{
    const test::TempHome home;
    const QString root = ClaudeAppCache::indexedDBRoot(home.paths());
    const QString blobs = ClaudeAppCache::searchDirectories(root)[0];
    const QString file = home.write(QDir(home.path()).relativeFilePath(blobs) + "/a", "marker");
    const QString outside = home.write("elsewhere/b", "marker");
    ClaudeAppCache::Decompressed cache;
    cache.stamped(outside);
    ClaudeAppCache::allUnpackedStamped("marker", root, cache);
    EXPECT_EQ(cache.reads(), 2);
    cache.stamped(outside); // pruned by the search: read again
    EXPECT_EQ(cache.reads(), 3);
    cache.stamped(file);
    EXPECT_EQ(cache.reads(), 3);
}

TEST(ClaudeAppCache, JunkCannotPushTheAppsDataOutNorOverfillTheCache)
{
    const test::TempHome home;
    const QString root = ClaudeAppCache::indexedDBRoot(home.paths());
    const QString blobs =
        QDir(home.path()).relativeFilePath(ClaudeAppCache::searchDirectories(root)[0]);
    const QByteArray wrapper("\xff\x11\x02", 3);
    constexpr qint64 budget = 256 * 1024;
    ClaudeAppCache::Decompressed cache(budget);

    const QByteArray real = "hub_transcript " + QByteArray(20'000, 'r');
    const QString realFile = home.write(blobs + "/1/00/2", wrapper + packed(real));
    setModified(realFile, 1'700'000'000);
    ASSERT_EQ(ClaudeAppCache::allUnpackedStamped("hub_transcript", root, cache).size(), 1u);

    // 300 newer blobs of 64 kB each once unpacked, none holding what the readers look for.
    for (int i = 0; i < 300; ++i) {
        const QString junk = home.write(blobs + "/2/" + QString::number(i),
                                        wrapper + packed(QByteArray(64'000, char('a' + i % 26))));
        setModified(junk, 1'700'000'100 + i);
    }
    // Twice: the second search meets a cache the first one filled with junk.
    for (int round = 0; round < 2; ++round) {
        const auto found = ClaudeAppCache::allUnpackedStamped("hub_transcript", root, cache);
        ASSERT_EQ(found.size(), 1u) << round;
        EXPECT_EQ(found[0].data, real) << round;
        EXPECT_LE(cache.heldBytes(), budget) << round;
    }
    const int reads = cache.reads();
    EXPECT_EQ(cache.stamped(realFile)->data, real);
    EXPECT_EQ(cache.reads(), reads) << "the app's data stayed in the cache";

    // A file larger than the whole budget is served but not kept.
    ClaudeAppCache::Decompressed small(10'000);
    EXPECT_EQ(small.stamped(realFile)->data, real);
    EXPECT_EQ(small.heldBytes(), 0);
    EXPECT_EQ(small.stamped(realFile)->data, real);
    EXPECT_EQ(small.reads(), 2);

    // A useful file that is gone is forgotten.
    QFile::remove(realFile);
    EXPECT_TRUE(ClaudeAppCache::allUnpackedStamped("hub_transcript", root, cache).empty());
    EXPECT_LE(cache.heldBytes(), budget);
}

// Large blobs beside the app's data (attachments, a damaged block, a value that unpacks large),
// each larger than the cache may keep: every search that passes them finds them unchanged and
// reads none of them again, whatever it looks for.
TEST(ClaudeAppCache, AnUnchangedFileIsReadOnceHoweverLargeAndWhateverItHeld)
{
    const test::TempHome home;
    const QString root = ClaudeAppCache::indexedDBRoot(home.paths());
    const QString blobs =
        QDir(home.path()).relativeFilePath(ClaudeAppCache::searchDirectories(root)[0]);
    const QByteArray wrapper("\xff\x11\x02", 3);
    constexpr qint64 budget = 64 * 1024;
    const QByteArray real = "hub_transcript conversations_v " + QByteArray(2'000, 'r');
    setModified(home.write(blobs + "/1/00/2", wrapper + packed(real)), 1'700'000'000);
    QByteArray attachment(200'000, '\0');
    for (qsizetype i = 0; i < attachment.size(); ++i) {
        attachment[i] = char((i * 7919 + i / 251) % 251);
    }
    const std::vector<QByteArray> large = {attachment, wrapper + QByteArray(150'000, '\x7f'),
                                           wrapper + packed(QByteArray(300'000, 'a'))};
    QStringList largeFiles;
    for (std::size_t i = 0; i < large.size(); ++i) {
        largeFiles << home.write(blobs + "/1/00/" + QString::number(3 + i), large[i]);
        setModified(largeFiles.last(), 1'700'000'100 + qint64(i));
    }
    const auto searchAll = [&](ClaudeAppCache::Decompressed& cache) {
        ASSERT_EQ(ClaudeAppCache::allUnpackedStamped("hub_transcript", root, cache).size(), 1u);
        ASSERT_EQ(ClaudeAppCache::allUnpackedStamped("conversations_v", root, cache).size(), 1u);
        CoworkCatalogue::Remembered lastGood;
        EXPECT_FALSE(CoworkCatalogue::unpackedContents(ClaudeAppCache::searchDirectories(root)[0],
                                                       lastGood, cache));
    };

    // A cache told nothing of the markers beforehand learns them as they are asked for.
    ClaudeAppCache::Decompressed learning(budget);
    searchAll(learning);
    const int learnt = learning.reads();
    for (int round = 0; round < 3; ++round) {
        searchAll(learning);
        EXPECT_EQ(learning.reads(), learnt) << round;
        EXPECT_LE(learning.heldBytes(), real.size()) << "only the app's data is kept";
    }

    // One that knows them reads each file once from the start.
    ClaudeAppCache::Decompressed told(budget, {"hub_transcript", "conversations_v",
                                               "cowork-local-sessions", "cowork-remote-sessions"});
    for (int round = 0; round < 3; ++round) {
        searchAll(told);
        EXPECT_EQ(told.reads(), 4) << round;
    }
    // A file that changed is read again, once.
    home.write(QDir(home.path()).relativeFilePath(largeFiles[0]), attachment + "more");
    setModified(largeFiles[0], 1'700'000'200);
    searchAll(told);
    searchAll(told);
    EXPECT_EQ(told.reads(), 5);
}

// Readers woken by the same change ask for the same file at once: it is read once, and its
// bytes are held once, shared by both, whatever marker each looks for.
TEST(ClaudeAppCache, AChangedFileIsReadOnceForReadersAskingAtOnce)
{
    const test::TempHome home;
    const QByteArray value = "hub_transcript conversations_v " + QByteArray(2'000, 'v');
    const QString file = home.write("blobs/2", QByteArray("\xff\x11\x02", 3) + packed(value));
    std::atomic<int> calls{0};
    std::function<bool()> secondCame = [] { return true; };
    // The first read holds on until the second reader either waits for it or reads the file
    // itself.
    ClaudeAppCache::Decompressed cache(ClaudeAppCache::cacheBudget, {}, [&](const QString& path) {
        ++calls;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!secondCame() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return ClaudeAppCache::readFile(path);
    });
    secondCame = [&] { return calls > 1 || cache.waits() > 0; };

    std::optional<ClaudeAppCache::Unpacked> first, second;
    std::thread one([&] { first = cache.holding(file, {"hub_transcript"}); });
    while (calls == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread other([&] { second = cache.holding(file, {"conversations_v"}); });
    one.join();
    other.join();
    EXPECT_EQ(cache.reads(), 1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->data, value);
    EXPECT_EQ(second->data.constData(), first->data.constData()) << "the bytes are held once";

    // Each marker is now known for this version of the file: neither reader reads it again.
    secondCame = [] { return true; };
    EXPECT_TRUE(cache.holding(file, {"conversations_v"}));
    EXPECT_TRUE(cache.holding(file, {"hub_transcript"}));
    EXPECT_EQ(cache.reads(), 1);
}

TEST(ClaudeAppCache, LogValues)
{
    const auto values = ClaudeAppCache::logValues(
        fixtures + "/IndexedDB/https_claude.ai_0.indexeddb.leveldb/000004.log");
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(firstValue(values[0])->field(u"uuid")->text(), QStringLiteral("log-1"));
    EXPECT_EQ(firstValue(values[2])->field(u"uuid")->text(), QStringLiteral("log-3"));
    EXPECT_TRUE(values[3].isEmpty());
    EXPECT_TRUE(ClaudeAppCache::logValues(fixtures + "/missing.log").empty());
}

TEST(ClaudeAppCache, ParseMemo)
{
    ClaudeAppCache::ParseMemo<int> memo;
    int runs = 0;
    auto make = [&] { return ++runs; };
    EXPECT_EQ(memo.value("a", make), 1);
    EXPECT_EQ(memo.value("a", make), 1);
    EXPECT_EQ(memo.value("b", make), 2);
    memo.retain({"b"});
    EXPECT_EQ(memo.value("b", make), 2);
    EXPECT_EQ(memo.value("a", make), 3);
}

TEST(ClaudeAppCache, AppVersion)
{
    const test::TempHome home;
    EXPECT_EQ(ClaudeAppCache::appVersion(home.path() + "/none/Info.plist"), std::nullopt);
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                            "<dict><key>CFBundleName</key><string>Claude</string>"
                            "<key>CFBundleShortVersionString</key>";
    const QString good = home.write("good.plist", head + "<string>0.9.3</string></dict></plist>");
    const QString number = home.write("number.plist", head + "<real>0.9</real></dict></plist>");
    const QString array = home.write("array.plist", "<plist><array/></plist>");
    const QString binary = home.write("binary.plist", "bplist00\x01\x02");
    EXPECT_EQ(ClaudeAppCache::appVersion(good), QStringLiteral("0.9.3"));
    EXPECT_EQ(ClaudeAppCache::appVersion(number), std::nullopt);
    EXPECT_EQ(ClaudeAppCache::appVersion(array), std::nullopt);
    EXPECT_EQ(ClaudeAppCache::appVersion(binary), std::nullopt);
    // A list this large is no app's: it is not read at all.
    const QString huge = home.write("huge.plist", head + "<string>0.9.3</string></dict></plist>" +
                                                      QByteArray(1024 * 1024, ' '));
    EXPECT_EQ(ClaudeAppCache::appVersion(huge), std::nullopt);
}

TEST(ClaudeAppCache, VersionOnThisSystemComesFromTheAppsOwnLog)
{
    const std::pair<const char*, std::optional<QString>> logs[] = {
        {"2025-07-16 14:57:41 [info] Starting app {\n  appVersion: '0.12.16',\n  isPackaged: "
         "true,\n  platform: 'linux'\n}\n",
         QStringLiteral("0.12.16")},
        {"[info] Starting app { appVersion: '0.11.6' }\n[info] later\n"
         "[info] Starting app { appVersion: '0.12.1' }\n",
         QStringLiteral("0.12.1")},
        {"{\"appVersion\":\"1.3109.0\",\"platform\":\"linux\"}", QStringLiteral("1.3109.0")},
        {"[info] appVersion: '0.12.2'\n[debug] appVersion: '<script>'\n", QStringLiteral("0.12.2")},
        {"[info] Starting app { appVersion: 12 }", std::nullopt},
        {"[info] Starting app { appVersion: '0.12", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [log, version] : logs)
        EXPECT_EQ(ClaudeAppCache::versionInLog(QByteArrayView(log)), version) << log;

    const test::TempHome home;
    const QString folder = ClaudeAppCache::appFolder(home.paths());
    const auto install = [&] { return ClaudeAppCache::install(home.paths()); };
    EXPECT_EQ(install(), (ClaudeAppCache::Install{}));
    EXPECT_EQ(ClaudeAppCache::describe(install()), QStringLiteral("not found"));
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(ClaudeAppCache::describe(install()), QStringLiteral("not found")) << "empty";

    // The app's data without a log of its start: there, version unknown.
    home.write(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb/000003.log", "x");
    EXPECT_EQ(install(), (ClaudeAppCache::Install{true, std::nullopt}));
    EXPECT_EQ(ClaudeAppCache::describe(install()), QStringLiteral("version unknown"));
    // A FIFO where the log belongs is passed over, not waited on.
    ASSERT_TRUE(QDir().mkpath(folder + "/logs"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + "/logs/main.log").constData(), 0600), 0);
    EXPECT_EQ(ClaudeAppCache::describe(install()), QStringLiteral("version unknown"));
    QFile::remove(folder + "/logs/main.log");

    home.write(".config/Claude/logs/main.old.log", "[info] Starting app { appVersion: '0.12.1' }");
    EXPECT_EQ(ClaudeAppCache::describe(install()), QStringLiteral("0.12.1"));
    home.write(".config/Claude/logs/main.log",
               QByteArray(5 * 1024 * 1024, '.') + "[info] Starting app { appVersion: '0.12.16' }");
    EXPECT_EQ(ClaudeAppCache::describe(install()), QStringLiteral("0.12.16"));
}

namespace {

// A tree of `count` files spread over folders three deep, as large trees are.
void plantTree(const QString& root, int count)
{
    for (int i = 0; i < count; ++i) {
        const QString folder = root + QStringLiteral("/%1/%2").arg(i % 7).arg(i % 13);
        QDir().mkpath(folder);
        const int fd = ::open(QFile::encodeName(folder + u'/' + QString::number(i)).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
}

void link(const QString& target, const QString& at)
{
    QDir().mkpath(QFileInfo(at).path());
    ASSERT_TRUE(QFile::link(target, at)) << at.toStdString();
}

} // namespace

TEST(ClaudeAppCache, LinksOutOfTheAppsFolderAndDeepFoldersAreNotWalked)
{
    const test::TempHome home;
    const QString root = copyFixtures(home);
    const auto [blobs, leveldb] = ClaudeAppCache::searchDirectories(root);
    const QString big = home.path() + "/big";
    plantTree(big, 3000);
    plantTree(big + "/https_claude.ai_0.indexeddb.blob", 50);

    ClaudeAppCache::Walker plain;
    const QStringList newestBlobs = plain.candidates(blobs);
    const QStringList newestLevel = plain.candidates(leveldb);
    ASSERT_FALSE(newestBlobs.isEmpty());
    const std::vector<ClaudeConversations::Conversation> before = ClaudeConversations::read(root);
    ASSERT_FALSE(before.empty());

    // A link to the large tree at each folder the app writes, and one folder deeper than the
    // app writes.
    link(big, blobs + "/7");
    link(big, blobs + "/1/ff");
    link(big, blobs + "/1/00/77");
    link(big, leveldb + "/000009.ldb");
    link(big, leveldb + "/lost");
    plantTree(blobs + "/1/00/deeper", 20);
    ClaudeAppCache::Walker walker;
    EXPECT_EQ(walker.candidates(blobs), newestBlobs);
    EXPECT_EQ(walker.candidates(leveldb), newestLevel);
    EXPECT_LT(walker.counts().looked, 40u) << "only the app's own entries were looked at";
    EXPECT_EQ(ClaudeConversations::read(root), before);

    // The app's folders themselves linked out of the app's folder: nothing is read there.
    PurrlotLog::testing::setFolder(home.path());
    home.write("purrlot.debug", "");
    const QString claude = ClaudeAppCache::appFolder(home.paths());
    ASSERT_TRUE(QDir(claude).rename("IndexedDB", "kept"));
    link(big, root);
    EXPECT_TRUE(walker.candidates(ClaudeAppCache::searchDirectories(root)[0]).isEmpty());
    QFile::remove(root);
    QDir().mkpath(root);
    link(big, blobs);
    link(big + "/https_claude.ai_0.indexeddb.blob", leveldb);
    const std::uint64_t looked = walker.counts().looked;
    for (int round = 0; round < 2; ++round) {
        EXPECT_TRUE(walker.candidates(blobs).isEmpty());
        EXPECT_TRUE(walker.candidates(leveldb).isEmpty());
    }
    PurrlotLog::testing::setFolder(QString());
    EXPECT_EQ(walker.counts().looked, looked);
    // Noted in the debug log once for each folder, however often it is read.
    EXPECT_EQ(home.read(home.path() + "/purrlot.log").count("a link out of the app's folder"), 2);

    // A link that stays inside the app's folder is followed.
    QFile::remove(blobs);
    link(claude + "/kept/https_claude.ai_0.indexeddb.blob", blobs);
    EXPECT_EQ(walker.candidates(blobs).size(), newestBlobs.size());

    // However many entries a folder holds, one walk looks at a bounded number of them.
    ClaudeAppCache::Walker bounded(100);
    for (int i = 0; i < 500; ++i)
        home.write(
            QStringLiteral(".config/Claude/kept/https_claude.ai_0.indexeddb.blob/2/00/%1").arg(i),
            "x");
    EXPECT_EQ(bounded.candidates(blobs).size(), std::size_t(ClaudeAppCache::maxCandidates));
    EXPECT_LE(bounded.counts().looked, 100u);
}

TEST(ClaudeAppCache, UnchangedBlobFoldersAreNotWalkedAgain)
{
    const test::TempHome home;
    const QString blobs =
        ClaudeAppCache::searchDirectories(ClaudeAppCache::indexedDBRoot(home.paths()))[0];
    constexpr int files = 100'000;
    for (int i = 0; i < files; ++i) {
        const QString folder = blobs + QStringLiteral("/1/%1").arg(i % 256, 2, 16, QChar(u'0'));
        if (i < 256) {
            ASSERT_TRUE(QDir().mkpath(folder));
        }
        const int fd = ::open(QFile::encodeName(folder + u'/' + QString::number(i, 16)).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // Files and folders changed a moment ago may still change unseen; these settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    ClaudeAppCache::Walker walker;
    const QStringList first = walker.candidates(blobs);
    ASSERT_EQ(first.size(), ClaudeAppCache::maxCandidates);
    const ClaudeAppCache::Walker::Counts walked = walker.counts();
    EXPECT_GE(walked.looked, std::uint64_t(files));

    EXPECT_EQ(walker.candidates(blobs), first);
    EXPECT_EQ(walker.counts().listed, walked.listed) << "not even the blob folder's top";
    EXPECT_EQ(walker.counts().looked, walked.looked);

    // A new blob: only its folder is listed again, and it comes first.
    const QString added = home.write(
        QDir(home.path()).relativeFilePath(blobs) + QStringLiteral("/1/07/fffff"), "new");
    setModified(added, QDateTime::currentSecsSinceEpoch() + 60);
    const ClaudeAppCache::Walker::Counts before = walker.counts();
    const QStringList after = walker.candidates(blobs);
    ASSERT_FALSE(after.isEmpty());
    EXPECT_EQ(after[0], added);
    EXPECT_EQ(walker.counts().listed - before.listed, 1u) << "only its folder";
    EXPECT_LT(walker.counts().looked - before.looked, 1000u);
}

// A crowd at the top of the blob folder and beside the blobs of a database's folder, far more
// than a walk looks at: once they have settled, walks list no folder again while none changes,
// and find what the first walk found; the cut they met stands as it was. A folder that changes
// is listed again.
TEST(ClaudeAppCache, AnUnchangedCrowdedFolderIsNotWalkedAgain)
{
    const test::TempHome home;
    const QString blobs =
        ClaudeAppCache::searchDirectories(ClaudeAppCache::indexedDBRoot(home.paths()))[0];
    const QString relative = QDir(home.path()).relativeFilePath(blobs);
    for (int i = 2; i <= 4; ++i)
        setModified(home.write(relative + "/1/00/" + QString::number(i), "blob"),
                    1'700'000'000 + i);
    for (int i = 0; i < 40; ++i) {
        setModified(home.write(relative + "/junk" + QString::number(i), ""), 1'600'000'000);
        setModified(home.write(relative + "/1/00/junk" + QString::number(i), ""), 1'650'000'000);
    }
    // Files and folders changed a moment ago may still change unseen; these settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));

    ClaudeAppCache::Walker walker(20);
    const QStringList first = walker.candidates(blobs);
    ASSERT_EQ(first.size(), ClaudeAppCache::maxCandidates);
    EXPECT_TRUE(first[0].endsWith("/1/00/4"));
    const ClaudeAppCache::Walker::Counts walked = walker.counts();
    EXPECT_LE(walked.looked, 20u);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(walker.candidates(blobs), first) << round;
        EXPECT_EQ(walker.counts().listed, walked.listed) << round;
        EXPECT_EQ(walker.counts().looked, walked.looked) << round;
    }

    // A new entry at the top: the top is listed again, and nothing below it.
    home.write(relative + "/junk-new", "");
    EXPECT_EQ(walker.candidates(blobs), first);
    EXPECT_EQ(walker.counts().listed, walked.listed + 1);
}

TEST(ClaudeAppCache, ADatabasesOwnFilesAreNeverCutByTheWalksCap)
{
    const test::TempHome home;
    const QString root = ClaudeAppCache::indexedDBRoot(home.paths());
    const QString leveldb =
        QDir(home.path()).relativeFilePath(ClaudeAppCache::searchDirectories(root)[1]);
    QStringList database;
    for (const char* name : {"000004.log", "000005.ldb", "MANIFEST-000002", "CURRENT"}) {
        database << home.write(leveldb + u'/' + QLatin1StringView(name), "x");
        setModified(database.last(), 1'700'000'000);
    }
    for (int i = 0; i < 200; ++i)
        setModified(home.write(leveldb + "/junk" + QString::number(i), ""), 1'600'000'000);
    ClaudeAppCache::Walker walker(20); // a cap far below the folder's entries
    // The database's files are the newest; older entries fill the rest of the eight.
    QStringList found = walker.candidates(ClaudeAppCache::searchDirectories(root)[1]).mid(0, 4);
    found.sort();
    database.sort();
    EXPECT_EQ(found, database);
}

// A crowd of other entries at the top of the blob folder, older than the app's blobs, and more
// beside the database's own folders: with a cap far below the crowd, the app's files are still
// the newest found.
TEST(ClaudeAppCache, ACrowdBesideTheDatabaseFoldersNeverCostsTheirFiles)
{
    const test::TempHome home;
    const QString root = copyFixtures(home);
    const QString blobs = ClaudeAppCache::searchDirectories(root)[0];
    const QString relative = QDir(home.path()).relativeFilePath(blobs);
    QStringList app;
    for (int i = 2; i <= 6; ++i) {
        app << blobs + "/1/00/" + QString::number(i);
        setModified(app.last(), 1'700'000'100 - i);
    }
    for (int i = 0; i < 300; ++i) {
        setModified(home.write(relative + "/junk" + QString::number(i), ""), 1'600'000'000);
    }
    for (int i = 0; i < 50; ++i) {
        setModified(home.write(relative + "/1/junk" + QString::number(i), ""), 1'600'000'000);
        setModified(home.write(relative + "/1/00/junk" + QString::number(i), ""), 1'600'000'000);
    }
    ClaudeAppCache::Walker walker(100);
    const QStringList found = walker.candidates(blobs);
    ASSERT_EQ(found.size(), ClaudeAppCache::maxCandidates);
    EXPECT_EQ(found.mid(0, 5).join(u'\n').toStdString(), app.join(u'\n').toStdString());
    EXPECT_LE(walker.counts().looked, 100u);
}
