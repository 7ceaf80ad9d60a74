/*
 * Checks how remote session records are recovered from V8-serialized bytes and merged into one
 * list. The first tests build token streams by hand and run the parser on them, then look at the
 * status, read time and unread mark derived from a record. Next comes the merge that keeps one
 * record per id. The last tests go through files on disk, where reading, caching by file version
 * and merging work together, and end with the committed fixtures.
 */
#include "core/claudeapp/ClaudeCodeSessions.h"

#include "core/claudeapp/ClaudeConversations.h"
#include "support/Bytes.h"
#include "support/ClaudeAppFiles.h"
#include "support/JsonLines.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <gtest/gtest.h>

using namespace purrlot;
using ClaudeCodeSessions::RemoteSession;
using test::v8;
using test::v8Array;
using test::v8Object;

namespace {

// Builds a V8 one-byte string: the tag '"', the length, then the characters, so "type" becomes 22
// 04 74 79 70 65 in hex. V8 stores the length as a varint with seven bits per byte, so a single
// length byte holds for texts of up to 127 bytes.
QByteArray str(const QByteArray& text)
{
    return test::bytes({'"', int(text.size())}) + text;
}

// A V8 object stores each key directly followed by its value, with nothing between them.
QByteArray pair(const QByteArray& key, const QByteArray& value)
{
    return str(key) + str(value);
}

// This pair starts a new record in the parser; what follows belongs to that record until the pair
// comes again.
const QByteArray opens = pair("type", "session");
const Date noon = *ClaudeConversations::parseTimestamp(u"2025-03-01T12:00:00Z");

} // namespace

// Each row lists the expected ids and titles as parallel columns, where an empty title means the
// record is kept without one. In the third row the title comes before the id and still counts, and
// session_x is ignored because the id is already set. In the fifth, '0' is V8's tag for null, so
// the first title key has no string after it and "Second" is taken.
TEST(ClaudeCodeSessions, Parse)
{
    struct Row {
        const char* name;
        QByteArray data;
        std::vector<QString> ids;
        std::vector<std::optional<QString>> titles;
    };
    const std::vector<Row> rows = {
        {"one record",
         opens + pair("id", "session_1") + pair("title", "Fix it"),
         {"session_1"},
         {QStringLiteral("Fix it")}},
        {"keys before the first pair are ignored",
         pair("id", "session_0") + pair("title", "Early") + opens + pair("id", "session_1"),
         {"session_1"},
         {std::nullopt}},
        {"an id after a record's pair belongs to it until the next pair",
         opens + pair("title", "A") + pair("id", "session_1") + pair("id", "session_x") + opens +
             pair("id", "session_2"),
         {"session_1", "session_2"},
         {QStringLiteral("A"), std::nullopt}},
        {"an id of another kind, or none, drops the record",
         opens + pair("id", "cse_1") + opens + pair("title", "no id") + opens +
             pair("id", "session_3"),
         {"session_3"},
         {std::nullopt}},
        {"the first title wins; a title without value leaves it open",
         opens + pair("id", "session_1") + str("title") + test::bytes({'0'}) +
             pair("title", "Second") + pair("title", "Third"),
         {"session_1"},
         {QStringLiteral("Second")}},
        {"type with another value opens nothing",
         pair("type", "message") + pair("id", "session_1"),
         {},
         {}},
        {"no tokens", test::bytes({1, 2, 3}), {}, {}},
    };
    for (const Row& row : rows) {
        std::vector<QString> ids;
        std::vector<std::optional<QString>> titles;
        // Splitting the records into two lists lets a failure show the ids and the titles
        // separately.
        for (const RemoteSession& s : ClaudeCodeSessions::parse(row.data)) {
            ids.push_back(s.id);
            titles.push_back(s.title);
        }
        EXPECT_EQ(ids, row.ids) << row.name;
        EXPECT_EQ(titles, row.titles) << row.name;
    }

    // One record with a value for each key but the title. The unreadable first updated_at leaves
    // the field open, so the second one fills it with noon plus half a second; created_at is an
    // hour before noon, hence 3600. The final T is V8's tag for true.
    const auto one = ClaudeCodeSessions::parse(
        opens + pair("id", "session_1") + pair("created_at", "2025-03-01T11:00:00Z") +
        pair("updated_at", "not a date") + pair("updated_at", "2025-03-01T12:00:00.5Z") +
        pair("status_bucket", "working") + pair("worker_status", "running") +
        pair("connection_status", "connected") + pair("environment_kind", "cloud") +
        pair("origin", "desktop") + pair("revision", "feature/x") + str("unread") + "T");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0],
              (RemoteSession{"session_1", std::nullopt, noon - 3600, noon + 0.5, "working",
                             "running", "connected", "cloud", "desktop", "feature/x", true}));
}

// The status follows from the bucket alone and the match is case-sensitive: "Working" falls back
// to idle, just like a missing bucket.
TEST(ClaudeCodeSessions, StatusReadTimeAndUnread)
{
    struct Row {
        std::optional<QString> bucket;
        SessionStatus status;
    } rows[] = {
        {QStringLiteral("working"), SessionStatus::busy},
        {QStringLiteral("awaiting"), SessionStatus::waiting},
        {QStringLiteral("blocked"), SessionStatus::waiting},
        {QStringLiteral("idle"), SessionStatus::idle},
        {QStringLiteral("Working"), SessionStatus::idle},
        {std::nullopt, SessionStatus::idle},
    };
    for (const Row& row : rows) {
        RemoteSession s;
        s.bucket = row.bucket;
        s.workerStatus = QStringLiteral("running"); // plays no part
        EXPECT_EQ(s.status(), row.status) << row.bucket.value_or("none").toStdString();
    }

    const QByteArray base =
        opens + pair("id", "session_1") + pair("updated_at", "2025-03-01T12:00:00Z");
    // Appends the tail to a record that has an id and a date, so the results differ only by the
    // unread key.
    const auto unread = [&](const QByteArray& tail) {
        return ClaudeCodeSessions::parse(base + tail).at(0);
    };
    EXPECT_TRUE(unread(str("unread") + "T").unread);
    // An unread session has no read time; one marked as read takes its update time, here noon.
    EXPECT_EQ(unread(str("unread") + "T").readAt(), std::nullopt);
    EXPECT_FALSE(unread(str("unread") + "F").unread);
    EXPECT_EQ(unread(str("unread") + "F").readAt(), noon);
    // The key is the last token here, with no value after it, and the mark stays false.
    EXPECT_FALSE(unread(str("unread")).unread);
    // Once set, later keys of the record are ignored.
    EXPECT_FALSE(unread(str("unread") + "F" + str("unread") + "T").unread);
}

TEST(ClaudeCodeSessions, NewestPerID)
{
    // The first two differ only in title, so the title tells which one won the tie.
    const RemoteSession first{.id = "session_1", .title = "first", .updatedAt = noon};
    const RemoteSession tie{.id = "session_1", .title = "tie", .updatedAt = noon};
    const RemoteSession older{.id = "session_1", .title = "older", .updatedAt = noon - 1};
    const RemoteSession undated{.id = "session_2"};
    auto out = ClaudeCodeSessions::newestPerID({first, tie, older, undated});
    ASSERT_EQ(out.size(), 2u);
    // On equal dates the later entry of the input wins, so "tie" replaces "first".
    EXPECT_EQ(out[0].title, QStringLiteral("tie"));
    // A record without a date is kept when no other has its id.
    EXPECT_EQ(out[1], undated);
    // The same two records in both orders: the newer date wins wherever it stands.
    out = ClaudeCodeSessions::newestPerID({older, first});
    EXPECT_EQ(out[0].title, QStringLiteral("first"));
    out = ClaudeCodeSessions::newestPerID({first, older});
    EXPECT_EQ(out[0].title, QStringLiteral("first"));
}

TEST(ClaudeCodeSessions, ReadParsesAFileOncePerVersion)
{
    test::TempHome home;
    const QString root = test::claudeAppRoot(home);
    // With nothing written yet the result is an empty list, not an error.
    EXPECT_TRUE(ClaudeCodeSessions::read(root).empty());

    // The title, the update time and the file's modification time vary; the record id stays the
    // same, so two versions would compete for one place in the result.
    const auto write = [&](const char* title, const char* updated, qint64 modified) {
        test::writeClaudeBlob(home, QStringLiteral("sessions"),
                              test::v8Document(v8Object({
                                  {"store", v8("cowork-remote-sessions")},
                                  {"list", v8Array({v8Object({{"type", v8("session")},
                                                              {"id", v8("session_01abc")},
                                                              {"title", v8(title)},
                                                              {"updated_at", v8(updated)},
                                                              {"status_bucket", v8("awaiting")},
                                                              {"unread", v8(true)}})})},
                              })),
                              modified);
    };
    write("First", "2025-03-01T12:00:00Z", 1'700'000'000);
    // The counter is not tied to one object and other tests may have raised it, so only the
    // difference from this value is checked.
    const int before = ClaudeCodeSessions::parses();
    std::vector<RemoteSession> all = ClaudeCodeSessions::read(root);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].title, QStringLiteral("First"));
    EXPECT_EQ(all[0].status(), SessionStatus::waiting);
    EXPECT_TRUE(all[0].unread);
    // The second read returns the same sessions without another parse, as the count below shows.
    EXPECT_EQ(ClaudeCodeSessions::read(root), all);
    EXPECT_EQ(ClaudeCodeSessions::parses(), before + 1);

    // The update time inside the record is unchanged, and only the title and the modification
    // time, five seconds later, differ. The new title must show up, and the old version must not
    // linger as a second entry or win the tie.
    write("Second", "2025-03-01T12:00:00Z", 1'700'000'005);
    all = ClaudeCodeSessions::read(root);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].title, QStringLiteral("Second"));
    EXPECT_EQ(ClaudeCodeSessions::parses(), before + 2);
}

TEST(ClaudeCodeSessions, TheSameIdInTwoFiles)
{
    test::TempHome home;
    const QString root = test::claudeAppRoot(home);
    const auto write = [&](const QString& name, const char* title, const char* updated,
                           qint64 modified) {
        test::writeClaudeBlob(home, name,
                              test::v8Document(v8Object({
                                  {"store", v8("cowork-remote-sessions")},
                                  {"s", v8Object({{"type", v8("session")},
                                                  {"id", v8("session_1")},
                                                  {"title", v8(title)},
                                                  {"updated_at", v8(updated)}})},
                              })),
                              modified);
    };
    // Files are read newest first: on equal dates the file listed later (the older) wins.
    write(QStringLiteral("a"), "Older file", "2025-03-01T12:00:00Z", 1'700'000'000);
    // Modified one second after "a", so it is read first. "a" then comes last and wins the tie, by
    // the same rule as in NewestPerID.
    write(QStringLiteral("b"), "Newer file", "2025-03-01T12:00:00Z", 1'700'000'001);
    EXPECT_EQ(ClaudeCodeSessions::read(test::claudeAppRoot(home)).at(0).title,
              QStringLiteral("Older file"));
    // The record's own date is now one second later than the one in "a", and that decides before
    // the reading order does.
    write(QStringLiteral("b"), "Later date", "2025-03-01T12:00:01Z", 1'700'000'002);
    EXPECT_EQ(ClaudeCodeSessions::read(root).at(0).title, QStringLiteral("Later date"));
}

// The committed fixtures hold what their script wrote: one session per status group, each
// with its status, read mark and branch; a Cowork id is no Code session.
TEST(ClaudeCodeSessions, FixturesReadIntoTheSessionsTheirScriptWrote)
{
    // The macro has to be a string literal, since it is joined with the path at compile time.
    const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp");
    const std::vector<RemoteSession> all =
        ClaudeCodeSessions::read(fixtures + QStringLiteral("/Claude/IndexedDB"));
    const std::vector<QJsonObject> expected =
        test::jsonLines(fixtures + QStringLiteral("/expected/remote-sessions.jsonl"));
    // Without this check, a missing fixture folder and an empty expectation would agree and the
    // test would pass without comparing anything.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(all.size(), expected.size());
    // Records are compared by position, so the expected file has to list them in the order in
    // which read returns them.
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const QJsonObject& want = expected[i];
        // Adds the session's id to any failure below, which would otherwise not say which record
        // it is about.
        SCOPED_TRACE(want.value("id").toString().toStdString());
        EXPECT_EQ(all[i].id, want.value("id").toString());
        // A session without a title never equals a string, not even an empty one, so each fixture
        // session needs a title.
        EXPECT_EQ(all[i].title, want.value("title").toString());
        EXPECT_EQ(toString(all[i].status()), want.value("status").toString());
        EXPECT_EQ(all[i].unread, want.value("unread").toBool());
        // JSON null has to become no value: toString would turn it into an empty string, which
        // differs from a missing branch.
        EXPECT_EQ(all[i].branch, want.value("branch").isNull()
                                     ? std::nullopt
                                     : std::optional(want.value("branch").toString()));
    }
}
