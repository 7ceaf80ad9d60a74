/*
 * Checks how session records, JSON files in a home's .claude/sessions folder, are picked by file
 * name, decoded, and asked for a host and a status time. In the loading tests a home path goes in,
 * and what comes out is a list of records plus the pids of files that were torn. The later tests
 * skip the disk: they hand JSON straight to decode, or fill in a few fields of a record and ask
 * for the derived value. Tests that need other files write them to a temporary home and leave the
 * fixtures as they are.
 */
#include "core/claudecode/ClaudeCodeRecord.h"

#include "support/HostileText.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;

namespace {

// The macro has to expand to a string literal, as QStringLiteral builds its data at compile time.
// Paths appended to it start with their own slash.
const QString fixtures = QStringLiteral(PURRLOT_CLAUDECODE_FIXTURES);

ClaudeCodeRecord decoded(const char* json)
{
    Result<ClaudeCodeRecord, QString> r = ClaudeCodeRecord::decode(QByteArray(json));
    // EXPECT, since the ASSERT form returns without a value and would not compile in a function
    // that returns a record. After a failure the caller goes on with a default record.
    EXPECT_TRUE(r.ok()) << json;
    return r.ok() ? r.value() : ClaudeCodeRecord{};
}

QSet<QString> sessionIds(const std::vector<ClaudeCodeRecord>& records)
{
    // A set keeps the checks independent of the order in which the folder is listed.
    QSet<QString> ids;
    for (const ClaudeCodeRecord& r : records)
        ids.insert(r.sessionId);
    return ids;
}

} // namespace

TEST(ClaudeCodeRecord, FileNamesAreSigned32BitStemsOnly)
{
    // The bounds are those of a signed 32-bit number, tried on both sides: 2147483647 passes and
    // 2147483648 does not. 4294967296 is 2^32, which would wrap to 0 if the digits were cut to 32
    // bits instead of range-checked. A sign needs digits after it, and the suffix is
    // case-sensitive.
    const struct {
        const char16_t* name;
        bool accepted;
    } cases[] = {
        {u"123.json", true},         {u"-5.json", true},
        {u"+7.json", true},          {u"0.json", true},
        {u"2147483647.json", true},  {u"-2147483648.json", true},
        {u"2147483648.json", false}, {u"-2147483649.json", false},
        {u"4294967296.json", false}, {u"99999999999999999999999.json", false},
        {u"abc.json", false},        {u".json", false},
        {u"+.json", false},          {u"-.json", false},
        {u"123.JSON", false},        {u"123.json.bak", false},
        {u"1 2.json", false},        {u"12a.json", false},
        {u"١٢.json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClaudeCodeRecord::isRegistryFileName(c.name), c.accepted)
            << QString::fromUtf16(c.name).toStdString();
}

TEST(ClaudeCodeRecord, LoadsTheFolderThroughTheNameFilter)
{
    const ClaudeCodeRecord::Loaded loaded =
        ClaudeCodeRecord::loadRecordsNoting(fixtures + QStringLiteral("/registry/home"));
    EXPECT_FALSE(loaded.torn());
    EXPECT_EQ(sessionIds(loaded.records),
              (QSet<QString>{QStringLiteral("s-123"), QStringLiteral("s-minus"),
                             QStringLiteral("s-plus")}));
    // The number in the name is only a filter.
    for (const ClaudeCodeRecord& r : loaded.records) {
        // 123.json holds pid 456, so the pid must come from the JSON and not from the name. The
        // set check above shows that this record is there; without it the loop could pass without
        // comparing anything.
        if (r.sessionId == u"s-123") {
            EXPECT_EQ(r.pid, 456);
        }
    }
}

// The name and the waiting reason are shown on a tile: what another program wrote there
// comes out without controls, bidi overrides or floods.
TEST(ClaudeCodeRecord, AHostileNameAndReasonComeOutClean)
{
    QFile file(fixtures + QStringLiteral("/registry/home/.claude/sessions/123.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject record = QJsonDocument::fromJson(file.readAll()).object();
    // A file that fails to parse gives an empty object, and the inserts below would then build a
    // record without the required keys. The rest of the fixture stays valid, so only the two
    // replaced texts are under test.
    ASSERT_FALSE(record.isEmpty());
    record.insert(QStringLiteral("name"), test::hostileTitle());
    record.insert(QStringLiteral("waitingFor"), test::hostileTitle());
    test::TempHome home;
    home.write(QStringLiteral(".claude/sessions/123.json"), QJsonDocument(record).toJson());

    const ClaudeCodeRecord::Loaded loaded = ClaudeCodeRecord::loadRecordsNoting(home.path());
    ASSERT_EQ(loaded.records.size(), 1u);
    EXPECT_EQ(loaded.records[0].sessionId, QStringLiteral("s-123"));
    EXPECT_EQ(loaded.records[0].name, test::cleanHostileTitle());
    EXPECT_EQ(loaded.records[0].waitingFor, test::cleanHostileTitle());
}

TEST(ClaudeCodeRecord, ATornFileIsFlaggedWhileItsSiblingsLoad)
{
    const ClaudeCodeRecord::Loaded loaded =
        ClaudeCodeRecord::loadRecordsNoting(fixtures + QStringLiteral("/torn/home"));
    EXPECT_TRUE(loaded.torn());
    EXPECT_EQ(loaded.tornPids, std::vector<std::int32_t>{11});
    EXPECT_EQ(sessionIds(loaded.records),
              (QSet<QString>{QStringLiteral("s-10"), QStringLiteral("s-12")}));

    // The process a torn file names comes from its name, signs and all.
    test::TempHome home;
    // The text names pid 4 but breaks off before the object ends; the expected pid is -5, from the
    // file name.
    home.write(QStringLiteral(".claude/sessions/-5.json"), R"({"pid":4,"sessionId":)");
    home.write(QStringLiteral(".claude/sessions/+7.json"), R"({"pid":)");
    std::vector<std::int32_t> pids = ClaudeCodeRecord::loadRecordsNoting(home.path()).tornPids;
    // The order of torn pids is not part of the check, so they are sorted before comparing.
    std::sort(pids.begin(), pids.end());
    EXPECT_EQ(pids, (std::vector<std::int32_t>{-5, 7}));
}

TEST(ClaudeCodeRecord, MissingFolderAndUnreadableEntriesAreNotTorn)
{
    test::TempHome home;
    EXPECT_TRUE(ClaudeCodeRecord::loadRecordsNoting(home.path()).records.empty());
    EXPECT_FALSE(ClaudeCodeRecord::loadRecordsNoting(home.path()).torn());

    // A FIFO and a folder named like registry files are skipped without blocking.
    const QString folder = ClaudeCodeRecord::registryFolder(home.path());
    // mkpath also creates the sessions folder itself, which mkfifo needs because it makes no
    // parent folders.
    QDir().mkpath(folder + QStringLiteral("/77.json"));
    // A plain blocking open of a FIFO for reading waits for a writer, and none ever comes here, so
    // a loader that opened it that way would hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/78.json")).constData(), 0600),
              0);
    home.write(QStringLiteral(".claude/sessions/79.json"),
               R"({"pid":79,"sessionId":"s-79","startedAt":1})");
    const ClaudeCodeRecord::Loaded loaded = ClaudeCodeRecord::loadRecordsNoting(home.path());
    EXPECT_FALSE(loaded.torn());
    ASSERT_EQ(loaded.records.size(), 1u);
    EXPECT_EQ(loaded.records[0].sessionId, u"s-79");
}

TEST(ClaudeCodeRecord, DecodesStrictlyAndLeniently)
{
    const ClaudeCodeRecord full =
        decoded(R"({"pid":42,"sessionId":"abc","cwd":"/w","name":"n","nameSource":"derived",)"
                R"("entrypoint":"cli","hostSessionId":"local_1","bridgeSessionId":"b","kind":"bg",)"
                R"("status":"waiting","waitingFor":"permission","startedAt":1760000000000.5,)"
                R"("statusUpdatedAt":1760000001000,"extra":{"ignored":true}})");
    EXPECT_EQ(full.pid, 42);
    EXPECT_EQ(full.cwd, QStringLiteral("/w"));
    EXPECT_EQ(full.nameSource, QStringLiteral("derived"));
    EXPECT_EQ(full.kind, QStringLiteral("bg"));
    EXPECT_EQ(full.waitingFor, QStringLiteral("permission"));
    EXPECT_DOUBLE_EQ(full.startedAt, 1760000000000.5);
    // The record holds milliseconds and the date seconds: 1760000000000.5 / 1000 =
    // 1760000000.0005, so the fraction survives.
    EXPECT_DOUBLE_EQ(full.started().toUnix(), 1760000000.0005);
    EXPECT_EQ(full.statusUpdatedAt, 1760000001000.0);

    // An explicit null in an optional key reads like a missing key. In a required key it fails, as
    // the pid row below shows.
    const ClaudeCodeRecord nulls =
        decoded(R"({"pid":1,"sessionId":"a","startedAt":5,"cwd":null,"status":null})");
    EXPECT_EQ(nulls.cwd, std::nullopt);
    EXPECT_EQ(nulls.status, std::nullopt);

    // Required keys are pid, sessionId and startedAt. Values are not converted: "1" is no number,
    // 1.5 no pid, and 2147483648 is one past the 32-bit range. A wrong type in an optional key,
    // such as a name of 7, rejects the whole record too.
    const char* undecodable[] = {
        R"({"sessionId":"a","startedAt":1})",
        R"({"pid":null,"sessionId":"a","startedAt":1})",
        R"({"pid":1,"startedAt":1})",
        R"({"pid":1,"sessionId":"a"})",
        R"({"pid":2147483648,"sessionId":"a","startedAt":1})",
        R"({"pid":1.5,"sessionId":"a","startedAt":1})",
        R"({"pid":"1","sessionId":"a","startedAt":1})",
        R"({"pid":1,"sessionId":"a","startedAt":"1"})",
        R"({"pid":1,"sessionId":"a","startedAt":1,"name":7})",
        R"({"pid":1,"sessionId":"a","startedAt":1,"statusUpdatedAt":"x"})",
        R"([{"pid":1,"sessionId":"a","startedAt":1}])",
        R"({"pid":1,"sessionId":"a","startedAt":1)",
        "",
    };
    for (const char* json : undecodable)
        EXPECT_FALSE(ClaudeCodeRecord::decode(QByteArray(json)).ok()) << json;
}

TEST(ClaudeCodeRecord, HostFollowsTheEntryPoint)
{
    // A missing entry point counts as the terminal, while an unknown one gives other. Matching is
    // case-sensitive, so Claude-vscode is unknown.
    const struct {
        std::optional<QString> entrypoint;
        SessionHost host;
    } cases[] = {
        {std::nullopt, SessionHost::terminal},
        {QStringLiteral("claude-vscode"), SessionHost::vsCode},
        {QStringLiteral("claude-desktop"), SessionHost::desktop},
        {QStringLiteral("cli"), SessionHost::terminal},
        {QStringLiteral("t3-code"), SessionHost::t3Code},
        {QStringLiteral("claude-code-github-action"), SessionHost::terminal},
        {QStringLiteral("claude-code"), SessionHost::terminal},
        {QStringLiteral("Claude-vscode"), SessionHost::other},
        {QStringLiteral("sdk-ts"), SessionHost::other},
    };
    for (const auto& c : cases) {
        ClaudeCodeRecord r;
        r.entrypoint = c.entrypoint;
        EXPECT_EQ(r.sessionHost(), c.host) << c.entrypoint.value_or(QString()).toStdString();
    }
}

TEST(ClaudeCodeRecord, StatusTimeOfAJustResumedIdleSession)
{
    const double start = 1760000000000.0;
    const Date startDate = Date::fromUnixMillis(start);
    const Date hourBefore = startDate - 3600;
    // The status time normally wins. The activity replaces it when the status is idle or missing,
    // the update came less than 10 s after the start, and the activity is older than the start. So
    // idle at start + 3 s with activity an hour earlier gives the earlier hour, but at exactly 10
    // s the status time stays. Without a status time there is no result, whatever the activity.
    const struct {
        const char* what;
        std::optional<QString> status;
        std::optional<double> updatedAfterStart; // seconds
        OptionalDate activity;
        OptionalDate expected;
    } cases[] = {
        {"waiting without a status time", QStringLiteral("waiting"), std::nullopt, hourBefore,
         std::nullopt},
        {"idle 3 s after start, old activity", QStringLiteral("idle"), 3.0, hourBefore, hourBefore},
        {"no status counts as idle", std::nullopt, 3.0, hourBefore, hourBefore},
        {"idle before start counts", QStringLiteral("idle"), -2.0, hourBefore, hourBefore},
        {"busy", QStringLiteral("busy"), 3.0, hourBefore, startDate + 3.0},
        {"idle exactly 10 s after start", QStringLiteral("idle"), 10.0, hourBefore,
         startDate + 10.0},
        {"activity exactly at start", QStringLiteral("idle"), 3.0, startDate, startDate + 3.0},
        {"no activity", QStringLiteral("idle"), 3.0, std::nullopt, startDate + 3.0},
        {"Idle in another case", QStringLiteral("Idle"), 3.0, hourBefore, startDate + 3.0},
    };
    for (const auto& c : cases) {
        ClaudeCodeRecord r;
        r.startedAt = start;
        r.status = c.status;
        // Rows give seconds but the field holds milliseconds: 3.0 becomes start + 3000.
        if (c.updatedAfterStart)
            r.statusUpdatedAt = start + *c.updatedAfterStart * 1000.0;
        const OptionalDate got = r.statusUpdate(c.activity);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (got) {
            // Doubles near 1.76e9 lie about 2.4e-7 apart, so the tolerance leaves room for
            // rounding only.
            EXPECT_NEAR(got->seconds, c.expected->seconds, 1e-6) << c.what;
        }
    }
}
