// The reader sections: conversations, Cowork tasks and the Code sessions the app hosts, each
// record with its verdict.
#include "core/claudeapp/ClaudeConversations.h"
#include "core/claudeapp/CoworkCatalogue.h"
#include "core/report/DiagnosticReport.h"
#include "support/ClaudeAppFiles.h"
#include "support/FakeProcessTable.h"
#include "support/SessionBuilder.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::TempHome;
using test::v8;
using test::v8Array;
using test::v8Object;

// Feeds the readers section of the report with blobs written to a temporary home and checks the
// line and verdict each record gets. Facts says which sources are on, which tiles are on the board
// and which sessions were gathered; run combines it with the window start into Outcomes, calls
// readers and returns the filled Writer. Tests then cut one section out by its heading, or look at
// the tally kept per source. Tags such as C1 or W1 are numbered in the order they are first drawn,
// so expected lines depend on the order of output and verdicts.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const Date now = Date::fromUnix(1'741'000'000);
// The window is one day long, and its start belongs to the past: a record dated exactly here is
// already older than the window, one a second later is not.
const Date windowStart = now - 86400;

// The tests fill this by position, so a new or moved field changes the meaning of every row
// written as a braced list.
struct Chat {
    QString id;
    OptionalDate updated;
    bool archived = false;
    std::optional<QString> work;
    bool design = false;
};

// Unset optional fields are left out of the object altogether instead of being written as null, so
// the reader meets a missing key. A chat without a date thus reaches the "no time" verdict.
V8Value record(const Chat& chat)
{
    V8Value::Object members{{"uuid", v8(chat.id)},
                            {"current_leaf_message_uuid", v8("leaf")},
                            {"name", v8("Ann's chat")},
                            {"is_archived", v8(chat.archived)}};
    if (chat.updated)
        members.push_back({"updated_at", V8Value::date(*chat.updated)});
    if (chat.work)
        members.push_back({"workspace_session_id", v8(*chat.work)});
    // This setting alone makes the reader call the conversation "design" and tally it under
    // claude-design instead of claude-chat.
    if (chat.design)
        members.push_back({"settings", v8Object({{"started_as_artifact_type_id",
                                                  v8(ClaudeConversations::designArtifactType)}})});
    return V8Value::object(std::move(members));
}

void writeChats(const TempHome& home, const std::vector<Chat>& chats)
{
    V8Value::Array records;
    for (const Chat& chat : chats)
        records.push_back(record(chat));
    test::writeClaudeBlob(home, "3",
                          test::v8Document(v8Object({{"queryHash", v8("[\"conversations_v2\"]")},
                                                     {"records", V8Value::array(records)}})),
                          1'741'000'000 - 10);
}

TrackedSession tile(const QString& provider, const QString& id)
{
    TrackedSession t;
    t.session = test::keyed(provider, id);
    return t;
}

// Every call starts with a new Writer, so tags begin at 1 and no tally carries over from an
// earlier run.
Writer run(const TempHome& home, const Facts& facts)
{
    // Sharing one table between tests is harmless because it is const and stays empty.
    static const test::FakeProcessTable processes;
    Writer writer;
    writer.now = now;
    readers(home.paths(), Outcomes(facts, windowStart), processes, writer);
    return writer;
}

// With each of these sources enabled, "source off" cannot hide another verdict; a test that wants
// that verdict removes one source from the result.
Facts allOn()
{
    Facts facts;
    facts.enabledSources = {"claude-code", "claude-code-remote", "claude-cowork", "claude-design",
                            "claude-chat"};
    return facts;
}

QStringList section(const Writer& writer, const QString& heading)
{
    // The whole line has to match, including the count in the heading. A wrong count therefore
    // gives an empty list, not a section with unexpected lines.
    const qsizetype at = writer.lines.indexOf(QStringLiteral("== ") + heading);
    if (at < 0)
        return {};
    QStringList lines;
    // A blank line precedes each heading, so it also ends the section before it; the last section
    // ends with the list.
    for (qsizetype i = at + 1; i < writer.lines.size() && !writer.lines[i].isEmpty(); ++i)
        lines << writer.lines[i];
    return lines;
}

} // namespace

TEST(DiagnosticReportReaders, NothingReadGivesEmptySections)
{
    TempHome home;
    const Writer writer = run(home, allOn());
    // Each section prints its heading even with nothing to read, in this fixed order.
    EXPECT_EQ(writer.lines,
              (QStringList{"", "== Conversations read: 0", "", "== Cowork sessions read: 0", "",
                           "== Code-in-the-app sessions read: 0", "",
                           "== Claude Code registry: 0 files"}));
    EXPECT_TRUE(writer.tally.empty());
}

TEST(DiagnosticReportReaders, ConversationVerdicts)
{
    TempHome home;
    // The rows are deliberately not in output order. The report sorts by age with undated last:
    // on-board, archived, design, merged, paired, past-cutoff, at-cutoff, undated.
    writeChats(home, {
                         {"on-board", now - 10, true},
                         {"archived", now - 20, true},
                         {"at-cutoff", windowStart},
                         {"past-cutoff", windowStart + 1},
                         {"design", now - 30, false, {}, true},
                         {"merged", now - 40, false, QStringLiteral("cse_work")},
                         {"paired", now - 50},
                         {"undated", {}},
                     });
    Facts facts = allOn();
    facts.enabledSources.removeAll(QStringLiteral("claude-design"));
    facts.tiles = {tile("claude-chat", "on-board"), tile("claude-cowork", "cse_work")};
    // Both were gathered without a tile of their own. "merged" names a Cowork session that has a
    // tile, so its verdict can point to W1; "paired" has no such link and gets the general
    // wording.
    facts.gathered = {test::keyed(u"claude-chat", u"merged"),
                      test::keyed(u"claude-chat", u"paired")};
    const Writer writer = run(home, facts);
    const QStringList lines = section(writer, QStringLiteral("Conversations read: 8"));
    // Stops the test on a wrong size, since the indexing below would run past the end.
    ASSERT_EQ(lines.size(), 8);
    // This chat is archived as well, but being on the board is decided first.
    EXPECT_EQ(lines[0], QStringLiteral("C1  chat  name:text  updated:10s  settled:—  read:—  "
                                       "activity:—  archived  → tile"));
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("archived  → archived")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("C3  design  ")));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("→ source off")));
    // The Cowork tile's tag is drawn first, then the conversation's own, then its work tag.
    EXPECT_EQ(lines[3], QStringLiteral("C4  chat  name:text  updated:40s  settled:—  read:—  "
                                       "activity:—  work:W1  → merged into W1"));
    EXPECT_TRUE(lines[4].endsWith(QStringLiteral("→ merged with its pair")));
    // One second inside the window, so age does not explain its absence and no other reason
    // applies; the next line sits exactly on the cutoff.
    EXPECT_TRUE(lines[5].endsWith(QStringLiteral("→ not offered, reason unknown")));
    EXPECT_TRUE(lines[6].endsWith(QStringLiteral("→ older than window")));
    EXPECT_TRUE(lines[7].endsWith(QStringLiteral("updated:—  settled:—  read:—  activity:—  → no "
                                                 "time")));
    // "merged into W1" is counted as "merged with its pair", without the tag, which together with
    // "paired" makes 2. These seven and the one design chat account for all eight records.
    EXPECT_EQ(writer.tally.at("claude-chat"),
              (std::map<QString, int>{{"tile", 1},
                                      {"archived", 1},
                                      {"merged with its pair", 2},
                                      {"not offered, reason unknown", 1},
                                      {"older than window", 1},
                                      {"no time", 1}}));
    EXPECT_EQ(writer.tally.at("claude-design"), (std::map<QString, int>{{"source off", 1}}));
    // The names written by record() may show up only as "name:text", never as their content.
    EXPECT_FALSE(writer.lines.join(u'\n').contains(QStringLiteral("Ann")));
}

TEST(DiagnosticReportReaders, SixtyNewestListedAndTallied)
{
    TempHome home;
    std::vector<Chat> chats;
    // Ages run from 1 to 70 minutes, so the cap of sixty falls among the dated chats and the
    // undated ones, sorted last, drop out.
    for (int i = 0; i < 70; ++i)
        chats.push_back({QStringLiteral("dated-%1").arg(i), now - 60 * (i + 1)});
    for (int i = 0; i < 5; ++i)
        chats.push_back({QStringLiteral("undated-%1").arg(i), {}});
    writeChats(home, chats);
    const Writer writer = run(home, allOn());
    const QStringList lines = section(writer, QStringLiteral("Conversations read: 75"));
    ASSERT_EQ(lines.size(), 60);
    // The sixtieth line is dated-59, at 60 * 60 = 3600 seconds, which is still printed in minutes.
    EXPECT_TRUE(lines.last().contains(QStringLiteral("updated:60m")));
    int tallied = 0;
    for (const auto& [verdict, count] : writer.tally.at("claude-chat"))
        tallied += count;
    // Only listed chats are tallied: the heading says 75, the verdicts add up to 60.
    EXPECT_EQ(tallied, 60);
}

TEST(DiagnosticReportReaders, HostedCode)
{
    TempHome home;
    // Times are optional so that a session can lack either one. They are written as ISO text,
    // unlike the V8 dates of the conversations above.
    const auto session = [](const char* id, std::optional<QString> updated,
                            std::optional<QString> created, bool unread) {
        V8Value::Object members{{"type", v8("session")},
                                {"id", v8(id)},
                                {"title", v8("Ann's refactor")},
                                {"status_bucket", v8("working")},
                                {"environment_kind", v8("bridge")},
                                {"unread", v8(unread)}};
        if (updated)
            members.push_back({"updated_at", v8(*updated)});
        if (created)
            members.push_back({"created_at", v8(*created)});
        return V8Value::object(std::move(members));
    };
    // Date counts seconds and Qt wants milliseconds; UTC keeps the text independent of the
    // machine's time zone.
    const auto iso = [](Date date) {
        return QDateTime::fromMSecsSinceEpoch(qint64(date.toUnix() * 1000), Qt::UTC)
            .toString(Qt::ISODateWithMs);
    };
    test::writeClaudeBlob(
        home, "4",
        test::v8Document(v8Object(
            {{"key", v8("cowork-remote-sessions")},
             {"sessions", v8Array({session("session_01HOSTED", iso(now - 90), {}, false),
                                   session("session_01CREATED", {}, iso(now - 3 * 86400), true),
                                   session("session_01NEVER", {}, {}, false)})}})),
        1'741'000'000 - 5);
    Facts facts = allOn();
    TrackedSession host = tile("claude-code", "9d3a7c1e-0b1f-4e55-9c7a-2f4f0e6b1d01");
    // This id is the link between the two records: the local session on the board names the app
    // session it hosts, which lets the verdict say "merged into C1".
    host.session.hostSessionID = QStringLiteral("session_01HOSTED");
    facts.tiles = {host};
    facts.gathered = {test::keyed(u"claude-code-remote", u"session_01HOSTED")};
    const Writer writer = run(home, facts);
    // S2 shows no update time yet is judged older than the window: its creation time, three days
    // back, stands in for the verdict only. S3 has neither time.
    EXPECT_EQ(section(writer, QStringLiteral("Code-in-the-app sessions read: 3")),
              // The hosting tile's tag is drawn first, for the verdict.
              (QStringList{"S1  title:text  updated:90s  bucket:working  worker:missing  "
                           "env:bridge  read  → merged into C1",
                           "S2  title:text  updated:—  bucket:working  worker:missing  env:bridge  "
                           "unread  → older than window",
                           "S3  title:text  updated:—  bucket:working  worker:missing  env:bridge  "
                           "read  → no time"}));
}

// Last in this file: the catalogue's cache is the process's own.
TEST(DiagnosticReportReaders, CoworkAndRememberedTiles)
{
    TempHome home;
    // A V8 one-byte string: a quote as its tag, the length, then the characters. One length byte
    // is enough only below 128 characters.
    const auto str = [](const QByteArray& text) {
        return QByteArray(1, '"') + char(text.size()) + text;
    };
    // A V8 date: the tag D and the milliseconds as a raw eight-byte double in the machine's own
    // byte order.
    const auto date = [](Date when) {
        const double millis = when.toUnix() * 1000.0;
        QByteArray out(1, 'D');
        out.append(reinterpret_cast<const char*>(&millis), 8);
        return out;
    };
    // The fields follow one another with no object framing, so each "sessionId" is what begins the
    // next session. T is V8's tag for true.
    const QByteArray catalogue =
        QByteArray(16, '\xff') + str("cowork-local-sessions") + str("sessionId") +
        str("cse_running") + str("title") + str("Ann's task") + str("liveStatus") + str("running") +
        str("isArchived") + "T" + str("lastActivityAt") + date(now - 40 * 86400) +
        str("sessionId") + str("cse_flagged") + str("isRunning") + "T" + str("isArchived") + "T" +
        str("lastActivityAt") + date(now - 60) + str("sessionId") + str("cse_old") +
        str("boundDeviceId") + str("device-1") + str("lastActivityAt") + date(now - 2 * 86400) +
        str("sessionId") + str("cse_gathered") + str("lastActivityAt") + date(now - 120);
    home.write(QStringLiteral(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.blob/1/00/9"),
               catalogue);
    Facts facts = allOn();
    facts.tiles = {tile("claude-cowork", "cse_remembered")};
    facts.gathered = {test::keyed(u"claude-cowork", u"cse_gathered")};
    const Writer writer = run(home, facts);
    // The heading counts the four sessions in the catalogue, while the remembered tile adds a
    // fifth line. W4 is archived and 40 days old, but its live status "running" sets both reasons
    // aside.
    EXPECT_EQ(section(writer, QStringLiteral("Cowork sessions read: 4")),
              (QStringList{"W1  title:missing  status:missing  activity:60s  archived  → archived",
                           "W2  title:missing  status:missing  activity:2m  → merged with its pair",
                           // Running by its flag, yet judged by its age: only the live status
                           // counts.
                           "W3  title:missing  status:missing  activity:2d  running  device  → "
                           "older than window",
                           "W4  title:text  status:running  activity:40d  archived  → not offered, "
                           "reason unknown",
                           "W5  not in the app's list now; remembered by Purrlot  → tile"}));
    // The remembered tile is tallied too, although the catalogue does not list it.
    EXPECT_EQ(writer.tally.at("claude-cowork").at("tile"), 1);
}
