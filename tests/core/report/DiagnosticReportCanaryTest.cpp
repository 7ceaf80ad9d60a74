// Nothing of the user's shows in the report: canaries planted in every place the report looks
// (the model's sessions, the app's folder, its cache files and log, os-release) never appear.
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/report/DiagnosticReport.h"
#include "core/shell/BoardDetails.h"
#include "support/ClaudeAppFiles.h"
#include "support/FakeProcessTable.h"
#include "support/TempHome.h"
#include "support/V8Bytes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::TempHome;
using test::v8;
using test::v8Array;
using test::v8Object;

namespace {

// Handed to make in place of the machine's own processes, so that the report does not vary with
// what happens to be running.
const test::FakeProcessTable noProcesses;

const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp");

// One value for each kind of user data. They are distinctive enough that a match in the report
// means the value came through, and not that the report's own wording resembles it.
const QString path = QStringLiteral("/home/ann.smith/Projects/Secret Plan");
const QString person = QStringLiteral("Ann Smith");
const QString title = QStringLiteral("Quarterly Merger Plan");
const QString message = QStringLiteral("please wire the money tonight");
const QString email = QStringLiteral("ann.smith@example.com");
const QString workID = QStringLiteral("cse_01CANARYWORK");
const QString localID = QStringLiteral("local_5f0c1a2b-canary");
const QString sessionID = QStringLiteral("session_01CANARYREMOTE");
const QString chatID = QStringLiteral("c0ffee00-dead-4000-8000-00000000cafe");
const QString codeID = QStringLiteral("9d3a7c1e-0b1f-4e55-9c7a-2f4f0e6b1d01");

const Date now = Date::fromUnix(1'741'000'000); // 2025-03-03

// Keeps each file's path relative to the fixture folder, so the report meets the same layout under
// .config/Claude as in a real home. A failed ASSERT here returns from this helper only: the test
// is marked as failed, but its body goes on.
void copyFixtures(const TempHome& home)
{
    const QString from = fixtures + QStringLiteral("/Claude");
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        home.write(QStringLiteral(".config/Claude/") + QDir(from).relativeFilePath(file),
                   in.readAll());
    }
}

// Fills the free-text fields and the linked ids with canaries, so a session list that printed any
// of these fields would be caught. Only the provider and the id differ between calls. The start is
// 60 s before the report's time.
Session planted(const QString& provider, const QString& id)
{
    Session s;
    s.providerID = provider;
    s.id = id;
    s.title = title + u' ' + person;
    s.workingDirectory = path;
    s.hostSessionID = localID;
    s.workSessionID = workID;
    s.branch = email;
    s.startedAt = now - 60;
    return s;
}

// Every name, title and id the fixtures' expectations hold, long enough not to be a word of
// the report's own.
QStringList fixtureTexts()
{
    QStringList texts;
    QDirIterator it(fixtures + QStringLiteral("/expected"), {QStringLiteral("*.jsonl")},
                    QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : file.readAll().split('\n')) {
            // A line that is no JSON object, such as the empty piece after the last newline,
            // becomes an empty object and adds nothing.
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            for (const char* key : {"id", "uuid", "name", "title", "branch", "waitingFor"}) {
                const QString text = object.value(QLatin1String(key)).toString();
                // This also drops keys that are absent or not strings, which read as an empty
                // string. An empty canary would be found in any report and fail the test.
                if (text.size() >= 8)
                    texts << text;
            }
        }
    }
    return texts;
}

} // namespace

TEST(DiagnosticReportCanary, NothingPlantedShowsInTheReport)
{
    TempHome home;
    copyFixtures(home);
    // The user's own places beside the app's: a folder named by an address, and records
    // that hold every kind of canary as values.
    home.write(QStringLiteral(".config/Claude/") + email + QStringLiteral("/notes.txt"),
               message.toUtf8());
    // The 12345 at the end of this folder name is a canary as well: digits in a name must stay out
    // just as words must.
    home.write(QStringLiteral(".config/Claude/IndexedDB/") + person + QStringLiteral(" 2024 12345"),
               "x");
    // The report prints the shape of a parsed record and the kind of its query, so the canaries
    // stand where such output could pick them up: as values under ordinary keys, and as the second
    // part of the queryKey, behind the kind. One record carries both a session list and the fields
    // of a conversation.
    test::writeClaudeBlob(
        home, "7",
        test::v8Document(v8Object(
            {{"queryKey", v8Array({v8("cowork-local-sessions"), v8(email)})},
             {"state", v8Object({{"data", v8Array({v8Object({{"id", v8(workID)},
                                                             {"title", v8(title)},
                                                             {"cwd", v8(path)},
                                                             {"owner", v8(person)},
                                                             {"email", v8(email)},
                                                             {"local", v8(localID)},
                                                             {"remote", v8(sessionID)}})})}})},
             {"queryHash", v8("[\"conversations_v2\"]")},
             {"uuid", v8(chatID)},
             {"current_leaf_message_uuid", v8(chatID)},
             {"name", v8(title)},
             {"workspace_session_id", v8(workID)},
             {"messages", v8Array({v8Object({{"sender", v8("human")}, {"text", v8(message)}})})}})),
        1'741'000'000 - 90);

    // A registry record of the command-line tool, and its transcript with the user's titles.
    home.write(QStringLiteral(".claude/sessions/4242.json"),
               QJsonDocument(QJsonObject{{"sessionId", codeID},
                                         {"cwd", path},
                                         {"name", title},
                                         {"entrypoint", person},
                                         {"status", email},
                                         {"kind", "interactive"},
                                         {"nameSource", message},
                                         {email, person},
                                         {"pid", 4242},
                                         {"startedAt", 1.7e12}})
                   .toJson());
    // The folder name is the planted working directory with slashes, dot and space turned into
    // dashes, and the file is named by the session id of the registry record. The report must find
    // this transcript to print ai-title:yes below. The title goes into the JSON by hand, so it
    // must hold no quotes or backslashes.
    home.write(QStringLiteral(".claude/projects/-home-ann-smith-Projects-Secret-Plan/") + codeID +
                   QStringLiteral(".jsonl"),
               ("{\"type\":\"ai-title\",\"aiTitle\":\"" + title + "\"}\n").toUtf8());

    // ID and VERSION_ID are meant to show, as "debian 12". PRETTY_NAME and HOSTNAME can carry a
    // name the user chose, so their text must not.
    const QString osRelease =
        home.write(QStringLiteral("os-release"),
                   ("PRETTY_NAME=\"" + person +
                    "'s laptop\"\nID=debian\nVERSION_ID=\"12\"\nHOSTNAME=" + person + "\n")
                       .toUtf8());

    Facts facts;
    facts.purrlotVersion = QStringLiteral("1.0 (1)");
    facts.system = BoardDetails::systemText(BoardDetails::systemRelease(osRelease),
                                            BoardDetails::systemPlatform(osRelease));
    facts.window = QStringLiteral("everything");
    facts.enabledSources = {QStringLiteral("claude-code"), QStringLiteral("claude-chat")};
    facts.watching = QStringLiteral("watching: file stream  reads 1 (0 from changes)  events 0  "
                                    "rescans 0  over 1 min");
    TrackedSession tile;
    tile.session = planted(QStringLiteral("claude-code"), codeID);
    tile.state = TriageState::blocked;
    // The reason on a tile is free text from the source, so it gets the message canary.
    tile.reason = message;
    facts.tiles = {tile};
    facts.gathered = {planted(QStringLiteral("claude-code"), codeID),
                      planted(QStringLiteral("claude-chat"), chatID),
                      planted(QStringLiteral("claude-cowork"), workID)};
    // The same session is both gathered and hidden, so that the hidden list has something to give
    // away too.
    facts.hidden = {planted(QStringLiteral("claude-cowork"), workID)};

    const QString report = make(facts, home.paths(), now, noProcesses);
    // These four checks prove that the report reached the cache files, os-release, the registry
    // and the transcript. Without them, an empty or shortened report would contain no canary and
    // pass.
    ASSERT_TRUE(report.contains(QStringLiteral("== Cache files")));
    ASSERT_TRUE(report.contains(QStringLiteral("system: debian 12\n")));
    ASSERT_TRUE(report.contains(QStringLiteral("== Claude Code registry: 1 file\n")));
    ASSERT_TRUE(report.contains(QStringLiteral("  ai-title:yes  ")));

    // Single words from the planted values stand beside the whole values, because a report that
    // split or shortened a value would not contain all of it. The search ignores case and matches
    // inside words, so new report wording such as "cannot" would fail on the canary "ann".
    QStringList canaries{path,
                         person,
                         title,
                         message,
                         email,
                         workID,
                         localID,
                         sessionID,
                         chatID,
                         codeID,
                         home.path(),
                         QStringLiteral("ann"),
                         QStringLiteral("Smith"),
                         QStringLiteral("Merger"),
                         QStringLiteral("money"),
                         QStringLiteral("example.com"),
                         QStringLiteral("CANARY"),
                         QStringLiteral("laptop"),
                         QStringLiteral("12345")};
    canaries += fixtureTexts();
    // The list above has 19 entries, so at least 7 must have come from the fixtures. This catches
    // an expected folder that is missing or cannot be read, which would otherwise go unnoticed.
    ASSERT_GT(canaries.size(), 25);
    for (const QString& canary : canaries)
        EXPECT_FALSE(report.contains(canary, Qt::CaseInsensitive)) << canary.toStdString() << "\n"
                                                                   << report.toStdString();
}
