/*
 * Checks how CoworkMemory keeps a small record per task, fed from two sources: catalogue entries
 * through observe() and notifications through record(). A change from either marks the memory
 * dirty until saveIfChanged() runs. Times decide which source is heard, so the tests place entries
 * and events around one fixed moment and compare the map that known() returns. Others cover the
 * JSON file, forgetting by age and turning remembered tasks back into catalogue entries.
 */
#include "core/claudeapp/CoworkMemory.h"

#include "core/base/StoreFile.h"
#include "support/TempHome.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace purrlot;
using Known = CoworkMemory::Known;
using Entry = CoworkCatalogue::Entry;

namespace {

// A double of this size still tells apart the steps of 0.001 and 0.5 seconds that the tests add to
// it.
const Date t1{760'000'000};
constexpr double week = 604800;

QString text(const char* s)
{
    return QString::fromUtf8(s);
}

// The running flag is false whatever the status says, and the device is always "dev", so that text
// in a result shows the device came from the entry.
Entry entry(const char* id, std::optional<QString> status, OptionalDate at,
            std::optional<QString> title = {}, bool archived = false)
{
    return {text(id), std::move(title),     std::move(status), archived, at,
            false,    QStringLiteral("dev")};
}

// A raw status that statusFor() does not know falls back to idle, while the raw text is kept
// beside it; the tests below compare the raw text.
CoworkEvent event(const char* id, const char* raw, Date at)
{
    return {text(id), CoworkEvent::statusFor(text(raw)).value_or(SessionStatus::idle), at,
            text(raw)};
}

} // namespace

// Rows with a broken t1 also carry a sound task, so a count of 1 proves both halves of the rule:
// giving up on the whole file would leave 0, and letting the bad task in would make 2.
TEST(CoworkMemory, LoadLeavesOutOnlyTheTasksThatDoNotDecode)
{
    // Has no outer braces, since the rows join it with a t1 member into one object.
    const char* good = R"("ok":{"rawStatus":"running","firstSeen":1,"lastChange":2.5})";
    struct Row {
        const char* name;
        QByteArray json;
        int count;
    } rows[] = {
        {"all fields and an unknown one",
         R"({"t1":{"rawStatus":"running","firstSeen":1,"lastChange":2.5,"title":"T","device":"d","archived":false,"other":3}})",
         1},
        {"required fields only", R"({"t1":{"rawStatus":"running","firstSeen":1,"lastChange":2}})",
         1},
        {"no lastChange",
         QByteArray("{") + good + R"(,"t1":{"rawStatus":"running","firstSeen":1}})", 1},
        {"archived not a Boolean",
         QByteArray("{") + good +
             R"(,"t1":{"rawStatus":"x","firstSeen":1,"lastChange":2,"archived":"no"}})",
         1},
        {"title not a string",
         QByteArray("{") + good +
             R"(,"t1":{"rawStatus":"x","firstSeen":1,"lastChange":2,"title":5}})",
         1},
        {"a date as text",
         QByteArray("{") + good + R"(,"t1":{"rawStatus":"x","firstSeen":"1","lastChange":2}})", 1},
        {"a task that is no object", QByteArray("{") + good + R"(,"t1":[]})", 1},
        {"no object", "[1,2]", 0},
        {"no JSON", "not json", 0},
    };
    for (const Row& row : rows) {
        test::TempHome home;
        const QString file = home.write(".local/share/Purrlot/cowork.json", row.json);
        const CoworkMemory memory = CoworkMemory::load(file);
        EXPECT_EQ(memory.known().size(), row.count) << row.name;
        // Leaving a task out while loading is no change, so a load alone gives saveIfChanged() no
        // cause to rewrite the file.
        EXPECT_FALSE(memory.isDirty()) << row.name;
    }
    test::TempHome home;
    EXPECT_TRUE(CoworkMemory::load(home.path() + "/missing.json").known().isEmpty());
}

TEST(CoworkMemory, SavesSecondsSince2001AndReadsThemBack)
{
    test::TempHome home;
    const QString file = CoworkMemory::defaultFile(home.paths());
    EXPECT_EQ(file, home.paths().appSupport + "/cowork.json");
    // The fractions .25 and .5 are exact in binary, so these times can be compared for equality
    // after the trip through JSON.
    CoworkMemory::Map known{
        {"cse_a", Known{"running", Date{700'000'000.25}, Date{700'000'100.5}, text("Plan"),
                        text("dev-1"), true}},
        {"cse_b", Known{"completed", Date::distantPast(), Date{1.0}, {}, {}, {}}},
    };
    CoworkMemory memory(known, file);
    memory.saveIfChanged();
    EXPECT_FALSE(QFile::exists(file)) << "nothing changed, nothing written";

    // At 2.0 this is newer than the stored last change of 1.0, so it is taken and makes the memory
    // dirty. firstSeen keeps the distant past, which is why the expected map needs just two edits.
    memory.record(event("cse_b", "idle", Date{2.0}));
    memory.saveIfChanged();
    EXPECT_FALSE(memory.isDirty());
    known["cse_b"].rawStatus = "idle";
    known["cse_b"].lastChange = Date{2.0};
    EXPECT_EQ(CoworkMemory::load(file).known(), known);
    // The mask holds the read, write and execute bits of the group and of others; the owner's own
    // bits are not checked.
    EXPECT_EQ(QFile::permissions(file) & 0x0077, 0) << "readable by its owner only";

    const QJsonObject stored = QJsonDocument::fromJson(home.read(file)).object();
    const QJsonObject a = stored.value("cse_a").toObject();
    EXPECT_EQ(a.value("firstSeen").toDouble(), 700'000'000.25);
    EXPECT_EQ(a.value("lastChange").toDouble(), 700'000'100.5);
    EXPECT_EQ(a.value("archived"), QJsonValue(true));
    const QJsonObject b = stored.value("cse_b").toObject();
    // Fields that are unset must be missing as keys, not written as null. QJsonObject::keys()
    // returns them sorted, which fixes the order of this list.
    EXPECT_EQ(b.keys(), (QStringList{"firstSeen", "lastChange", "rawStatus"}));
}

TEST(CoworkMemory, AFailedSaveIsNotRetriedUntilTheNextChange)
{
    test::TempHome home;
    // No folder can be made beneath a plain file, so the save fails whatever rights the test runs
    // with.
    const QString blocker = home.write("blocker", "a file where the folder should be");
    CoworkMemory memory({}, blocker + "/cowork.json");
    memory.record(event("cse_a", "running", t1));
    memory.saveIfChanged();
    // The flag is cleared although nothing reached the disk, while the task itself stays in
    // memory.
    EXPECT_FALSE(memory.isDirty());
    EXPECT_EQ(memory.known().size(), 1);
}

TEST(CoworkMemory, ObservesTheCatalogue)
{
    CoworkMemory memory({}, QString());
    // A task seen for the first time takes its activity time as both firstSeen and lastChange.
    memory.observe(entry("cse_a", text("running"), t1, text("Plan"), true));
    EXPECT_EQ(memory.known().value("cse_a"),
              (Known{"running", t1, t1, text("Plan"), text("dev"), true}));

    // No activity time: both times at the distant past and no title.
    memory.observe(entry("cse_b", {}, {}, text("Untimed")));
    EXPECT_EQ(memory.known().value("cse_b"),
              (Known{"idle", Date::distantPast(), Date::distantPast(), {}, text("dev"), false}));
    // The distant past lies before the cutoff of t1 - week, so an untimed task goes at the first
    // clean-up.
    memory.forgetAnythingOlderThan(week, t1);
    EXPECT_FALSE(memory.known().contains("cse_b"));

    // A known task seen without an activity time keeps everything and is not rewritten.
    CoworkMemory::Map stored{{"cse_a", Known{"running", t1, t1, text("Plan"), {}, {}}}};
    CoworkMemory fresh(stored, QString());
    // Not even the device is filled in, though the stored task lacks one and the entry has it.
    fresh.observe(entry("cse_a", text("awaiting"), {}));
    EXPECT_FALSE(fresh.isDirty());
    EXPECT_EQ(fresh.known(), stored);

    // An older activity time: the catalogue's status, the later last change.
    fresh.observe(entry("cse_a", text("awaiting"), t1 - 60, {}, true));
    EXPECT_TRUE(fresh.isDirty());
    // lastChange is the later of t1 - 60 and t1. The title survives because the entry brings none;
    // device and archived come from the entry.
    EXPECT_EQ(fresh.known().value("cse_a"),
              (Known{"awaiting", t1, t1, text("Plan"), text("dev"), true}));
}

TEST(CoworkMemory, RecordsOnlyNewerEvents)
{
    CoworkMemory memory({{"cse_a", Known{"running", t1, t1, text("Plan"), {}, {}}}}, QString());
    // The comparison is strict: an event at exactly the stored last change is ignored, even with a
    // different status.
    memory.record(event("cse_a", "completed", t1));
    EXPECT_FALSE(memory.isDirty());
    EXPECT_EQ(memory.known().value("cse_a").rawStatus, "running");
    memory.record(event("cse_a", "completed", t1 + 0.001));
    EXPECT_EQ(memory.known().value("cse_a"),
              (Known{"completed", t1, t1 + 0.001, text("Plan"), {}, {}}));

    // An event alone can start a record: both times are its own, and the fields it does not carry
    // stay unset.
    memory.record(event("cse_new", "requires_action", t1));
    EXPECT_EQ(memory.known().value("cse_new"), (Known{"requires_action", t1, t1, {}, {}, {}}));
}

TEST(CoworkMemory, CatalogueAndEventOverTwoReads)
{
    const Date t2 = t1 + 300;
    const Entry running = entry("cse_a", text("running"), t1);
    const CoworkEvent done = event("cse_a", "completed", t2);
    CoworkMemory memory({}, QString());
    memory.observe(running);
    memory.record(done);
    EXPECT_EQ(memory.known().value("cse_a").rawStatus, "completed");
    EXPECT_EQ(memory.known().value("cse_a").lastChange, t2);

    // The second round sees the same input but ends differently. observe() puts back "running" and
    // keeps the later last change, t2; the event, also at t2, is then no longer newer and is
    // ignored.
    memory.observe(running);
    memory.record(done);
    EXPECT_EQ(memory.known().value("cse_a").rawStatus, "running");
    EXPECT_EQ(memory.known().value("cse_a").lastChange, t2);
}

TEST(CoworkMemory, ForgetsAWeekAfterTheLastChange)
{
    const Date now = t1 + week;
    // The cutoff is now - week = t1. A last change equal to it is already too old, half a second
    // later is kept; firstSeen, the same for both tasks, plays no part.
    CoworkMemory memory({{"old", Known{"idle", t1, t1, {}, {}, {}}},
                         {"kept", Known{"idle", t1, t1 + 0.5, {}, {}, {}}}},
                        QString());
    memory.forgetAnythingOlderThan(week, now);
    EXPECT_EQ(memory.known().keys(), QStringList{"kept"});
    EXPECT_TRUE(memory.isDirty());

    CoworkMemory unchanged({{"kept", Known{"idle", t1, t1, {}, {}, {}}}}, QString());
    unchanged.forgetAnythingOlderThan(week, t1);
    EXPECT_FALSE(unchanged.isDirty());
}

TEST(CoworkMemory, EntriesFromWhatIsRemembered)
{
    // lastChange becomes the activity time, and the running flag is worked out from the raw
    // status: true for "running", false for "awaiting". An unset archived reads as false.
    CoworkMemory memory({{"a", Known{"running", t1, t1 + 1, text("A"), text("d"), {}}},
                         {"b", Known{"awaiting", t1, t1, {}, {}, true}}},
                        QString());
    std::vector<Entry> entries = memory.entries();
    // Sorted so that the comparison does not depend on the order in which entries() returns the
    // tasks.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& x, const Entry& y) { return x.id < y.id; });
    EXPECT_EQ(entries, (std::vector<Entry>{
                           {"a", text("A"), text("running"), false, t1 + 1, true, text("d")},
                           {"b", {}, text("awaiting"), true, t1, false, {}},
                       }));
}
