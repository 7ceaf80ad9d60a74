// The Claude Code registry section: one line per registry file, its verdict and its reason.
#include "core/report/DiagnosticReport.h"
#include "support/ClaudeCodeRegistry.h"
#include "support/FakeProcessTable.h"
#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::TempHome;

// Writes Claude Code registry files into a temporary home and checks the line, verdict and reason
// that claudeCode reports for each. The Registry fixture holds the home, the process table and the
// facts; tests change these directly, and every run reads them afresh into a new Writer. Verdicts
// from the board and the enabled sources come first, and only then is a reason sought in the
// record itself, its process or its transcript. Values that are not recognised appear as
// placeholders, so private text stays out of the report.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const Date now = Date::fromUnix(1'700'000'000);

struct Registry {
    TempHome home;
    test::FakeProcessTable processes;
    Facts facts;

    // Without this source switched on, "source off" would replace the reasons under test.
    Registry() { facts.enabledSources = {QStringLiteral("claude-code")}; }

    void write(const QString& name, const QByteArray& bytes) const
    {
        home.write(QStringLiteral(".claude/sessions/") + name, bytes);
    }
    void record(const QString& name, const QJsonObject& object) const
    {
        write(name, QJsonDocument(object).toJson(QJsonDocument::Compact));
    }
    Writer run() const
    {
        Writer writer;
        writer.now = now;
        claudeCode(home.path(), Outcomes(facts, now - 86400), processes, writer);
        return writer;
    }
    // The one record line of a registry holding only `object`.
    QString lineOf(const QJsonObject& object)
    {
        // Clears only the registry folder. Transcripts and project folders made earlier in a test
        // remain, which the transcript test relies on.
        QDir(home.path() + QStringLiteral("/.claude/sessions")).removeRecursively();
        record(QStringLiteral("1.json"), object);
        // Index 2 follows the blank line and the heading. value() gives an empty string if the
        // record line is absent, so the caller's check fails without an invalid access.
        return run().lines.value(2);
    }
};

} // namespace

TEST(DiagnosticReportRegistry, FilesCountedAndOrderedAsText)
{
    Registry r;
    // The sessions folder does not exist yet, and that counts as zero files, not as an error.
    EXPECT_EQ(r.run().lines, (QStringList{"", "== Claude Code registry: 0 files"}));
    // The name has to end in .json, so this file is neither counted nor listed.
    r.write(QStringLiteral("123.json.tmp"), "{}");
    r.write(QStringLiteral("9.json"), "[1, 2]");
    r.write(QStringLiteral("10.json"), "{\"sessionId\": \"a\", \"cwd\"");
    r.write(QStringLiteral("11.json"),
            QByteArray("{\"entrypoint\": \"cli\", \"cwd\": \"/home/ann\"}"));
    const QString fifo = r.home.path() + QStringLiteral("/.claude/sessions/12.json");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const Writer writer = r.run();
    // Text order puts 10, 11 and 12 before 9. The lines are the truncated object, the readable
    // record, the FIFO and the array, which is valid JSON but not an object.
    EXPECT_EQ(writer.lines,
              (QStringList{"", "== Claude Code registry: 4 files", "unreadable",
                           // Without a session id: no tag, transcript or verdict.
                           "entrypoint:<word>  kind:missing  status:missing  nameSource:missing  "
                           "keys:cwd,entrypoint",
                           "unreadable", "unreadable"}));
    // A verdict needs a session id, so none of these files reaches the tally.
    EXPECT_TRUE(writer.tally.empty());
}

TEST(DiagnosticReportRegistry, Reasons)
{
    Registry r;
    const QString home = r.home.path();
    const QString id = QStringLiteral("6f1c2a3b-0000-4000-8000-000000000001");
    // Process 100 started an hour ago; the rows below compare a record's startedAt with this.
    r.processes.processes[100] = {now - 3600, 0, false};
    const auto record = [&](std::initializer_list<std::pair<QString, QJsonValue>> extra) {
        QJsonObject object{{QStringLiteral("sessionId"), id}};
        for (const auto& [key, value] : extra)
            object.insert(key, value);
        return object;
    };
    // Registry times are in milliseconds, hence the factor; the offsets below are too, so 299'000
    // is just under five minutes.
    const double started = (now - 3600).toUnix() * 1000;
    // Each row gives the extra fields and the reason expected. A start time up to 299 seconds off
    // in either direction still fits the process; at 300 seconds the pid is taken to belong to
    // another one, and pid 101 is not running at all. A pid written as text is ignored, so even a
    // gap of 900 seconds does not matter. The folder .t3x shows that the .t3 match needs a whole
    // path component.
    const std::pair<QJsonObject, QString> rows[] = {
        {record({{"kind", "headless"}}), "not work (headless)"},
        {record({{"kind", "Secret"}}), "not work (<text>)"},
        {record({{"kind", 1}}), "not offered, reason unknown"},
        {record({{"kind", "bg"}}), "not offered, reason unknown"},
        {record({{"name", "t3code-claude-title-42"}}), "not work (T3 Code's own run)"},
        {record({{"cwd", "/tmp/t3code-claude-title-42"}}), "not work (T3 Code's own run)"},
        {record({{"cwd", home + "/.t3/worktrees/x"}, {"entrypoint", "t3-code"}}),
         "not work (T3 Code's own run)"},
        {record({{"cwd", home + "/.t3x"}, {"entrypoint", "t3-code"}}),
         "not offered, reason unknown"},
        {record({{"pid", 100}, {"startedAt", started + 299'000}}), "not offered, reason unknown"},
        {record({{"pid", 100}, {"startedAt", started - 299'000}}), "not offered, reason unknown"},
        {record({{"pid", 100}, {"startedAt", started + 300'000}}), "process ended"},
        {record({{"pid", 101}, {"startedAt", started}}), "process ended"},
        {record({{"pid", "100"}, {"startedAt", started + 900'000}}), "not offered, reason unknown"},
    };
    for (const auto& [object, reason] : rows) {
        const QString line = r.lineOf(object);
        EXPECT_TRUE(line.endsWith(QStringLiteral("→ ") + reason))
            << line.toStdString() << " / " << reason.toStdString();
        // Each lineOf call uses a new Writer, so the tag is C1 for every row.
        EXPECT_TRUE(line.startsWith(QStringLiteral("C1  "))) << line.toStdString();
    }
    // A kind that is not text is shown as missing, although its key still appears in the key list.
    EXPECT_EQ(r.lineOf(record({{"kind", 1}, {"status", "busy"}, {"nameSource", "auto"}})),
              QStringLiteral("C1  entrypoint:missing  kind:missing  status:busy  nameSource:auto  "
                             "keys:kind,nameSource,sessionId,status  → not offered, reason "
                             "unknown"));
}

// The steps build on each other: first no project folder, then an empty one, then one with a
// transcript. Reordering them would change the reasons expected.
TEST(DiagnosticReportRegistry, TranscriptsAndEditorTabs)
{
    Registry r;
    const QString cwd = QStringLiteral("/home/ann/My Project");
    const QString id = QStringLiteral("6f1c2a3b-0000-4000-8000-000000000002");
    const QJsonObject editor{{"sessionId", id}, {"cwd", cwd}, {"entrypoint", "claude-vscode"}};

    // No transcript, no project folder: the reason falls through.
    EXPECT_EQ(r.lineOf(editor),
              QStringLiteral("C1  entrypoint:claude-vscode  kind:missing  status:missing  "
                             "nameSource:missing  keys:cwd,entrypoint,sessionId  "
                             "transcript:missing  project-folder:missing  → not offered, reason "
                             "unknown"));
    // The project folder without the transcript: a tab nobody typed in.
    const QString transcript = test::transcriptPath(r.home, cwd, id);
    // Creates only the parent folder of the transcript. That is what separates an editor tab left
    // unused from a folder Claude Code has no record of.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(transcript).path()));
    EXPECT_TRUE(r.lineOf(editor).endsWith(
        QStringLiteral("transcript:missing  → unused tab, never typed in")));
    // With a transcript that carries an AI title.
    test::writeTranscript(
        r.home, cwd, id,
        "{\"type\":\"ai-title\",\"aiTitle\":\"Ann's plan\",\"sessionId\":\"x\"}\n");
    const QString line = r.lineOf(editor);
    // The title is reported only as present, and with a transcript found the unused-tab reason no
    // longer applies.
    EXPECT_TRUE(line.contains(QStringLiteral("  ai-title:yes  custom-title:no  → not offered")))
        << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("Ann")));
    // An id that would leave the project folder is never looked up.
    const QJsonObject climbing{{"sessionId", "../../x"}, {"cwd", cwd}};
    EXPECT_TRUE(r.lineOf(climbing).contains(QStringLiteral("transcript:missing")));
    // A record with a folder but no id shows no transcript parts.
    EXPECT_FALSE(r.lineOf(QJsonObject{{"cwd", cwd}}).contains(QStringLiteral("transcript")));
}

TEST(DiagnosticReportRegistry, VerdictsComeFromTheBoardFirstAndAreTallied)
{
    Registry r;
    TrackedSession tile;
    tile.session = test::keyed(u"claude-code", u"on-board");
    r.facts.tiles = {tile};
    r.facts.gathered = {test::keyed(u"claude-code", u"gathered")};
    // This record is headless as well, yet its tile decides the verdict; "other" below has the
    // same kind and no tile, so there the kind is the reason.
    r.record(QStringLiteral("1.json"),
             QJsonObject{{"sessionId", "on-board"}, {"kind", "headless"}});
    r.record(QStringLiteral("2.json"), QJsonObject{{"sessionId", "gathered"}});
    r.record(QStringLiteral("3.json"), QJsonObject{{"sessionId", "other"}, {"kind", "headless"}});
    r.record(QStringLiteral("4.json"), QJsonObject{{"sessionId", "cse_x"}, {"kind", "headless"}});
    const Writer writer = r.run();
    EXPECT_TRUE(writer.lines[2].endsWith(QStringLiteral("→ tile")));
    EXPECT_TRUE(writer.lines[3].endsWith(QStringLiteral("→ merged with its pair")));
    EXPECT_TRUE(writer.lines[4].endsWith(QStringLiteral("→ not work (headless)")));
    EXPECT_TRUE(writer.lines[5].startsWith(QStringLiteral("W1  ")));
    // The cse_ record is tagged W1 but tallied under claude-code, the section's source, which
    // makes the headless count 2.
    EXPECT_EQ(writer.tally.at("claude-code"),
              (std::map<QString, int>{
                  {"tile", 1}, {"merged with its pair", 1}, {"not work (headless)", 2}}));

    r.facts.enabledSources = {};
    EXPECT_TRUE(r.run().lines[4].endsWith(QStringLiteral("→ source off")));
}
