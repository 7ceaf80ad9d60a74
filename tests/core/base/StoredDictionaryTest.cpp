/*
 * Runs a string-keyed dictionary kept as a JSON file through load, change and save in a temporary
 * home, and compares the result with what is then on disk. A store takes its contents from the
 * file, collects changes in memory under a dirty flag, and writes the whole dictionary back in
 * saveIfChanged, which clears the flag on success. The later tests go through two stores reached
 * by path, which add their own rules about which entries they accept. Files that a store should
 * load have to be written before the store is made or asked.
 */
#include "core/base/StoredDictionary.h"

#include "core/claudecode/T3KeptSessions.h"
#include "core/claudecode/T3ThreadStore.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// The hex letters matter: toUpper() has to give a different text for the upper-case refusals below
// to test anything.
const QString uuidA = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000a");
const QString uuidB = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000b");
const QString uuidC = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000000c");

// A failed read is reported without ending the test. Text that is not a JSON object comes back as
// an empty object, so the caller's own checks then fail.
QJsonObject readObject(const test::TempHome& home, const QString& file)
{
    bool ok = false;
    const QByteArray bytes = home.read(file, &ok);
    EXPECT_TRUE(ok) << file.toStdString();
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

TEST(StoredDictionary, NoFileThenOneSetWritesOneMember)
{
    test::TempHome home;
    // Neither folder exists yet, so the save has to create both.
    const QString file = home.path() + QStringLiteral("/deep/folder/d.json");
    StoredDictionary<QString> store(file);
    EXPECT_EQ(store.value(QStringLiteral("k")), std::nullopt);
    store.set(std::nullopt, QStringLiteral("k")); // nothing for an absent key changes nothing
    EXPECT_FALSE(store.isDirty());
    store.set(QStringLiteral("a/b"), QStringLiteral("k"));
    EXPECT_TRUE(store.saveIfChanged());
    // In a raw literal the backslash is a real byte: the file holds the slash escaped, and a JSON
    // reader gets a/b back.
    EXPECT_EQ(home.read(file), QByteArray(R"({"k":"a\/b"})"));
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST(StoredDictionary, BadFilesLoadEmptyAndStayUntilAChangeIsSaved)
{
    // Valid JSON of the wrong kind, text that does not parse, and an empty file are all treated
    // alike.
    for (const QByteArray& bad : {QByteArray("[1,2]"), QByteArray("not json"), QByteArray("")}) {
        test::TempHome home;
        const QString file = home.write(QStringLiteral("d.json"), bad);
        StoredDictionary<QString> store(file);
        EXPECT_TRUE(store.all().isEmpty());
        // True also means that there was nothing to save, so the bytes are compared to show that
        // the bad file was left alone.
        EXPECT_TRUE(store.saveIfChanged());
        EXPECT_EQ(home.read(file), bad);
        store.set(QStringLiteral("v"), QStringLiteral("k"));
        EXPECT_TRUE(store.saveIfChanged());
        EXPECT_EQ(home.read(file), QByteArray(R"({"k":"v"})"));
    }
}

TEST(StoredDictionary, ABadMemberIsDroppedAndGoneAfterTheNextSave)
{
    test::TempHome home;
    // Members b (a number) and c (null) are not strings; each is dropped alone, without costing
    // the good ones beside it.
    const QString file =
        home.write(QStringLiteral("d.json"), R"({"a":"x","b":3,"c":null,"d":"y"})");
    StoredDictionary<QString> store(file);
    const auto all = store.all();
    EXPECT_EQ(all.size(), 2);
    EXPECT_EQ(all.value(QStringLiteral("a")), QStringLiteral("x"));
    EXPECT_EQ(all.value(QStringLiteral("d")), QStringLiteral("y"));
    store.set(QStringLiteral("z"), QStringLiteral("e"));
    EXPECT_TRUE(store.saveIfChanged());
    const QJsonObject written = readObject(home, file);
    // The save writes what memory holds, so b and c are gone. QJsonObject gives its keys sorted,
    // which makes the list comparable.
    EXPECT_EQ(written.keys(), (QStringList{"a", "d", "e"}));
}

TEST(StoredDictionary, OnlyEffectiveChangesMakeItDirty)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral("d.json"), R"({"a":"x","b":"y"})");
    StoredDictionary<QString> store(file);
    // Three calls without effect: the value already held, a key not held, and a prune whose list
    // names both held keys. The extra "c" in that list adds nothing.
    store.set(QStringLiteral("x"), QStringLiteral("a"));
    store.remove({QStringLiteral("nope")});
    store.prune({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_FALSE(store.isDirty());

    store.remove({QStringLiteral("a")});
    EXPECT_TRUE(store.isDirty());
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_FALSE(store.isDirty());
    // A second save after one change writes nothing: the file is left as a stranger wrote it.
    home.write(QStringLiteral("d.json"), "changed by someone else");
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_EQ(home.read(file), QByteArray("changed by someone else"));

    // The argument of prune is what to keep, so an empty list drops the remaining b. The save then
    // writes an empty object over the foreign text, without deleting the file.
    store.prune({});
    EXPECT_TRUE(store.isDirty());
    EXPECT_TRUE(store.all().isEmpty());
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_EQ(home.read(file), QByteArray("{}"));
}

TEST(StoredDictionary, AFailedWriteIsReportedAndKeptForTheNextSave)
{
    test::TempHome home;
    // A file where the folder should be: the folder cannot be created.
    home.write(QStringLiteral("blocked"), "x");
    const QString file = home.path() + QStringLiteral("/blocked/d.json");
    double now = 0;
    // The clock reads a local variable, so the pause after a failed write can pass without
    // sleeping.
    StoreFile::testing::setPacingClock([&now] { return now; });
    // The clock holds a reference to now, so it has to be taken out before now goes out of scope,
    // even when the test ends early.
    const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
    StoredDictionary<QString> store(file);
    store.set(QStringLiteral("v"), QStringLiteral("k"));
    EXPECT_FALSE(store.saveIfChanged());
    EXPECT_TRUE(store.isDirty());
    // With the obstacle gone, only the pause can still hold back the next save.
    QFile::remove(home.path() + QStringLiteral("/blocked"));
    EXPECT_FALSE(store.saveIfChanged()) << "not before the pause is over";
    EXPECT_TRUE(store.isDirty());
    // Moving on by exactly firstPause is enough: the end of the pause already allows a write.
    now += StoreFile::firstPause;
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_EQ(home.read(file), QByteArray(R"({"k":"v"})"));
}

TEST(T3ThreadStore, OneInstancePerPathAndOnlyLowerCaseUUIDs)
{
    test::TempHome home;
    const QString file = T3ThreadStore::file(home.paths());
    T3ThreadStore& store = T3ThreadStore::at(file);
    // Addresses are compared: a path spelled with "/./" has to lead to the same instance, or two
    // stores would overwrite each other's file.
    EXPECT_EQ(&store,
              &T3ThreadStore::at(home.paths().appSupport + QStringLiteral("/./t3-threads.json")));

    // An upper-case key, an upper-case value and a value in braces are each ignored, leaving the
    // store clean.
    store.record(uuidA.toUpper(), uuidB);
    store.record(uuidA, uuidB.toUpper());
    store.record(uuidA, QStringLiteral("{") + uuidB + u'}');
    EXPECT_FALSE(store.store().isDirty());
    EXPECT_TRUE(store.all().isEmpty());

    store.record(uuidA, uuidB);
    // Asking by path again sees the record before it is saved, since the instance is shared.
    EXPECT_EQ(T3ThreadStore::at(file).threadID(uuidA), uuidB);
    EXPECT_TRUE(store.saveIfChanged());
    EXPECT_EQ(readObject(home, file).value(uuidA).toString(), uuidB);
}

TEST(T3KeptSessions, EntriesReadLenientlyAndWriteTheirMembers)
{
    test::TempHome home;
    const QString file = T3KeptSessions::file(home.paths());
    home.write(QStringLiteral(".local/share/Purrlot/t3-finished.json"), R"({
        "bare":      {"folder":"/w","finishedAt":100},
        "titled":    {"folder":"/w","finishedAt":100,"title":"T","startedAt":50},
        "nulls":     {"folder":"/w","finishedAt":100,"title":null,"titleIsDerived":null},
        "noFolder":  {"finishedAt":100},
        "noFinish":  {"folder":"/w"},
        "textDate":  {"folder":"/w","finishedAt":"100"},
        "badStart":  {"folder":"/w","finishedAt":100,"startedAt":"x"},
        "nullFolder":{"folder":null,"finishedAt":100},
        "notObject": 4
    })");
    T3KeptSessions::Store& store = T3KeptSessions::at(file).store();
    const auto all = store.all();
    // Bare, titled and nulls survive. A missing, null or wrongly typed folder or finishedAt drops
    // the entry, and so does a startedAt of the wrong type, though it may be absent.
    EXPECT_EQ(all.size(), 3);
    const T3KeptSessions::Entry bare = all.value(QStringLiteral("bare"));
    // Without a title the entry counts as derived, and without startedAt it takes finishedAt, here
    // 100.
    EXPECT_EQ(bare, (T3KeptSessions::Entry{QStringLiteral("/w"), std::nullopt, true, Date{100},
                                           Date{100}}));
    // A title without a titleIsDerived member counts as not derived.
    EXPECT_EQ(all.value(QStringLiteral("titled")),
              (T3KeptSessions::Entry{QStringLiteral("/w"), QStringLiteral("T"), false, Date{50},
                                     Date{100}}));
    EXPECT_EQ(all.value(QStringLiteral("nulls")), bare);

    // 1.5 and 2.25 are exact in binary, so the doubles read back can be compared for equality.
    store.set(
        T3KeptSessions::Entry{QStringLiteral("/x"), std::nullopt, true, Date{1.5}, Date{2.25}},
        uuidC);
    EXPECT_TRUE(store.saveIfChanged());
    const QJsonObject written = readObject(home, file);
    // Three loaded entries plus the new one; the six that were dropped are not written back.
    EXPECT_EQ(written.size(), 4);
    const QJsonObject entry = written.value(uuidC).toObject();
    EXPECT_FALSE(entry.contains(QStringLiteral("title")));
    EXPECT_EQ(entry.value(QStringLiteral("folder")).toString(), QStringLiteral("/x"));
    EXPECT_EQ(entry.value(QStringLiteral("titleIsDerived")).toBool(), true);
    EXPECT_EQ(entry.value(QStringLiteral("startedAt")).toDouble(), 1.5);
    EXPECT_EQ(entry.value(QStringLiteral("finishedAt")).toDouble(), 2.25);
}
