/*
 * Exercises a store that maps session ids to host ids and is shared by everyone who asks for the
 * same path. The store reads its file once, on first use, then answers from memory and marks
 * itself for writing only when record() or prune() really changes the map. saveIfChanged() returns
 * true when nothing is pending, so many tests delete or inspect the file to learn whether a write
 * took place. Since a store keeps what it has loaded, each test works in its own temporary home.
 */
#include "core/marks/HostIDStore.h"

#include "core/base/StoreFile.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace purrlot;

namespace {

// Builds the expected map from plain literals. A session listed twice would keep its last host id,
// as QHash::insert replaces the value.
QHash<QString, QString> map(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    QHash<QString, QString> result;
    for (const auto& [session, host] : entries)
        result.insert(QString::fromUtf8(session), QString::fromUtf8(host));
    return result;
}

// What the file holds, decoded; empty when it is missing.
QHash<QString, QString> onDisk(const test::TempHome& home)
{
    // Reads the file without going through the store, so a comparison shows what was really
    // written and not what the store remembers. Malformed JSON also comes out empty, because a
    // null document has an empty object.
    bool ok = false;
    const QByteArray bytes = home.read(HostIDStore::file(home.paths()), &ok);
    QHash<QString, QString> result;
    if (!ok)
        return result;
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (auto it = object.begin(); it != object.end(); ++it)
        result.insert(it.key(), it.value().toString());
    return result;
}

} // namespace

TEST(HostIDStore, FileLivesInTheAppSupportFolder)
{
    test::TempHome home;
    EXPECT_EQ(HostIDStore::file(home.paths()),
              home.path() + QStringLiteral("/.local/share/Purrlot/host-ids.json"));
}

TEST(HostIDStore, OneStorePerPath)
{
    test::TempHome home;
    const QString file = HostIDStore::file(home.paths());
    HostIDStore& store = HostIDStore::at(file);
    // Addresses are compared, since equal contents would not prove that callers share one store.
    // The next spelling, with its extra dot and doubled slash, must lead to the same store too;
    // otherwise two stores could overwrite each other's file.
    EXPECT_EQ(&store, &HostIDStore::at(file));
    EXPECT_EQ(&store, &HostIDStore::at(home.path() +
                                       QStringLiteral("/.local/share/./Purrlot//host-ids.json")));
    EXPECT_NE(&store, &HostIDStore::at(home.path() + QStringLiteral("/other.json")));
}

TEST(HostIDStore, RecordsAndWritesOnlyWhatChanged)
{
    test::TempHome home;
    const QString file = HostIDStore::file(home.paths());
    HostIDStore& store = HostIDStore::at(file);

    // Never loaded: nothing to write, even though the file is missing.
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_FALSE(home.exists(file));

    store.record(QStringLiteral("s1"), QStringLiteral("cse_1")); // not a host id
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_FALSE(home.exists(file));
    // The rejected id leaves no trace: it is neither kept in memory nor counted as a change, as
    // the save above created no file.
    EXPECT_EQ(store.hostID(QStringLiteral("s1")), std::nullopt);

    store.record(QStringLiteral("s1"), QStringLiteral("local_1"));
    store.record(QStringLiteral("s1"), QStringLiteral("local_1"));
    EXPECT_EQ(store.hostID(QStringLiteral("s1")), QStringLiteral("local_1"));
    ASSERT_TRUE(store.saveIfChanged());
    EXPECT_EQ(home.read(file), QByteArray(R"({"s1":"local_1"})"));

    // The same pair again changes nothing, so the (removed) file is not written again.
    ASSERT_TRUE(QFile::remove(file));
    store.record(QStringLiteral("s1"), QStringLiteral("local_1"));
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_FALSE(home.exists(file));

    // A different host id for a known session replaces the old one.
    store.record(QStringLiteral("s1"), QStringLiteral("local_2"));
    store.record(QStringLiteral("s2"), QStringLiteral("local_3"));
    EXPECT_EQ(store.all(), map({{"s1", "local_2"}, {"s2", "local_3"}}));
    ASSERT_TRUE(store.saveIfChanged());
    EXPECT_EQ(onDisk(home), map({{"s1", "local_2"}, {"s2", "local_3"}}));
}

TEST(HostIDStore, LoadsTheFileOnFirstUseOnly)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".local/share/Purrlot/host-ids.json"),
                                    R"({"s1":"local_1","s2":"local_2"})");
    // Nothing has used this path before, so the lookup below is what brings the file in.
    HostIDStore& store = HostIDStore::at(file);
    EXPECT_EQ(store.hostID(QStringLiteral("s2")), QStringLiteral("local_2"));
    EXPECT_EQ(store.hostID(QStringLiteral("s3")), std::nullopt);

    // The file changes behind the store's back. The old pairs are still returned, which shows that
    // all() does not read the file again.
    home.write(QStringLiteral(".local/share/Purrlot/host-ids.json"), R"({"s3":"local_3"})");
    EXPECT_EQ(store.all(), map({{"s1", "local_1"}, {"s2", "local_2"}}));
}

TEST(HostIDStore, ABadFileLoadsEmptyAndIsReplacedAtTheNextChange)
{
    // One wrong value spoils the whole file: in the third case s1 is well formed, but the number
    // under s2 makes the store start with no pairs at all.
    const QByteArray bad[] = {"", "[\"local_1\"]", R"({"s1":"local_1","s2":2})", R"({"s1":)",
                              "\"local_1\""};
    for (const QByteArray& bytes : bad) {
        // The home is made inside the loop because a store loads only once. With one shared path,
        // the second case would meet the store already filled by the first.
        test::TempHome home;
        const QString file =
            home.write(QStringLiteral(".local/share/Purrlot/host-ids.json"), bytes);
        HostIDStore& store = HostIDStore::at(file);
        EXPECT_TRUE(store.all().isEmpty()) << bytes.constData();
        EXPECT_TRUE(store.saveIfChanged());
        EXPECT_EQ(home.read(file), bytes); // left alone until something changes

        store.record(QStringLiteral("s1"), QStringLiteral("local_1"));
        ASSERT_TRUE(store.saveIfChanged());
        EXPECT_EQ(onDisk(home), map({{"s1", "local_1"}}));
    }
}

TEST(HostIDStore, PruneKeepsOnlyTheGivenSessions)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".local/share/Purrlot/host-ids.json"),
                                    R"({"s1":"local_1","s2":"local_2"})");
    HostIDStore& store = HostIDStore::at(file);

    // Keeping everything (and more) is no change.
    store.prune({QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s9")});
    // The prune above has already loaded both pairs, so deleting the file loses nothing and makes
    // any needless write show up as a new file.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_FALSE(home.exists(file));

    // Drops s1 and keeps s2, which now lives only in memory until the save below.
    store.prune({QStringLiteral("s2")});
    EXPECT_EQ(store.all(), map({{"s2", "local_2"}}));
    ASSERT_TRUE(store.saveIfChanged());
    EXPECT_EQ(onDisk(home), map({{"s2", "local_2"}}));

    // Pruning to no sessions is a change like any other: the file is rewritten as an empty object,
    // not deleted or left with s2.
    store.prune({});
    ASSERT_TRUE(store.saveIfChanged());
    EXPECT_EQ(home.read(file), QByteArray("{}"));
}

TEST(HostIDStore, AFailedWriteIsTriedAgainAtTheNextSave)
{
    test::TempHome home;
    const QString blocker = home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    double now = 0;
    // Replaces the clock that spaces out retries, so the test can step over the pause without
    // sleeping. The lambda refers to the local variable now, so the guard must put the clock back
    // before that variable goes away; being declared later, it is destroyed first.
    StoreFile::testing::setPacingClock([&now] { return now; });
    const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
    HostIDStore& store = HostIDStore::at(HostIDStore::file(home.paths()));
    store.record(QStringLiteral("s1"), QStringLiteral("local_1"));
    EXPECT_FALSE(store.saveIfChanged());
    EXPECT_FALSE(store.saveIfChanged()); // still pending

    ASSERT_TRUE(QFile::remove(blocker));
    EXPECT_FALSE(store.saveIfChanged()) << "not before the pause is over";
    // Moving the clock by exactly the first pause is enough. The pair was kept through three
    // failed saves and needs no second record().
    now += StoreFile::firstPause;
    ASSERT_TRUE(store.saveIfChanged());
    EXPECT_EQ(onDisk(home), map({{"s1", "local_1"}}));
}

TEST(HostIDStore, ManyThreadsRecordAtOnce)
{
    test::TempHome home;
    const QString file = HostIDStore::file(home.paths());
    constexpr int threads = 8;
    constexpr int perThread = 200;

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop goes on changing it, while the
        // path may be a reference since it outlives the joined threads.
        workers.emplace_back([&file, t] {
            // Each thread finds the store itself, as the model and the search index do.
            HostIDStore& store = HostIDStore::at(file);
            for (int i = 0; i < perThread; ++i) {
                // Gives each thread its own range of numbers: thread 3 at step 7 records 3 * 200 +
                // 7 = 607, so no two threads write the same session.
                const QString n = QString::number(t * perThread + i);
                store.record(u's' + n, QStringLiteral("local_") + n);
                // Each thread saves and copies the map at steps 0, 50, 100 and 150, so writes and
                // reads overlap with records from other threads.
                if (i % 50 == 0) {
                    store.saveIfChanged();
                    (void)store.all();
                }
            }
        });
    }
    for (std::thread& worker : workers)
        worker.join();

    HostIDStore& store = HostIDStore::at(file);
    // Writes whatever was recorded after the last save inside the threads. All 8 * 200 = 1600
    // pairs must then be both in memory and on disk.
    ASSERT_TRUE(store.saveIfChanged());
    const QHash<QString, QString> all = store.all();
    EXPECT_EQ(all.size(), threads * perThread);
    for (int n = 0; n < threads * perThread; ++n)
        EXPECT_EQ(all.value(u's' + QString::number(n)),
                  QStringLiteral("local_") + QString::number(n));
    EXPECT_EQ(onDisk(home), all);
}
