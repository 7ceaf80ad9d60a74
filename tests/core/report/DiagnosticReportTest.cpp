// The report's frame: preamble, header, facts from the model, verdicts and the tally.
#include "core/report/DiagnosticReport.h"

#include "core/shell/BoardDetails.h"
#include "support/FakeProcessTable.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;
using namespace purrlot::DiagnosticReport;
using test::ModelHarness;
using test::TempHome;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const test::FakeProcessTable noProcesses;

const Date now{800'000'000};

Facts plainFacts()
{
    Facts facts;
    facts.purrlotVersion = QStringLiteral("1.4 (212)");
    facts.system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    facts.window = QStringLiteral("day");
    facts.enabledSources = {QStringLiteral("claude-code"), QStringLiteral("claude-chat")};
    facts.watching = QStringLiteral("watching: file stream  reads 1 (0 from changes)  events 0"
                                    "  rescans 0  over 1 min");
    return facts;
}

TrackedSession tile(const QString& provider, const QString& id, TriageState state)
{
    TrackedSession tracked;
    tracked.session = test::keyed(provider, id);
    tracked.state = state;
    return tracked;
}

QStringList linesOf(const QString& report)
{
    return report.split(u'\n');
}

} // namespace

TEST(DiagnosticReport, PreambleHeaderAndEnding)
{
    TempHome home;
    const QString report = make(plainFacts(), home.paths(), now, noProcesses);
    ASSERT_TRUE(report.startsWith(preamble() + QStringLiteral("\n\nPurrlot diagnostic report\n")));
    EXPECT_TRUE(report.endsWith(u'\n'));
    EXPECT_FALSE(report.endsWith(QStringLiteral("\n\n")));
    EXPECT_TRUE(preamble().contains(QStringLiteral("laid out on this computer, so")));
    EXPECT_FALSE(preamble().contains(QStringLiteral("Mac")));

    const QStringList lines = linesOf(report);
    const qsizetype at = lines.indexOf(QStringLiteral("Purrlot diagnostic report"));
    ASSERT_GE(at, 0);
    EXPECT_EQ(
        lines.mid(at, 8),
        (QStringList{"Purrlot diagnostic report", "", "Purrlot 1.4 (212)", "Claude app not found",
                     "system: Debian GNU/Linux 12 (bookworm)", "window day",
                     "sources on: claude-code, claude-chat", plainFacts().watching}));
}

TEST(DiagnosticReport, TheClaudeAppIsNeverMissingWhenItsFolderHoldsData)
{
    TempHome home;
    const auto appLine = [&] {
        const QStringList lines = linesOf(make(plainFacts(), home.paths(), now, noProcesses));
        const qsizetype at = lines.indexOf(QStringLiteral("Purrlot 1.4 (212)"));
        return lines.value(at + 1);
    };
    EXPECT_EQ(appLine(), QStringLiteral("Claude app not found"));
    home.write(".config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb/CURRENT",
               "MANIFEST-000001\n");
    EXPECT_EQ(appLine(), QStringLiteral("Claude app version unknown"));
    home.write(".config/Claude/logs/main.log", "[info] Starting app { appVersion: '0.12.16' }\n");
    EXPECT_EQ(appLine(), QStringLiteral("Claude app 0.12.16"));
}

TEST(DiagnosticReport, HeaderScrubsWhatItShows)
{
    TempHome home;
    Facts facts = plainFacts();
    facts.window = QStringLiteral("threeDays");
    facts.system = QStringLiteral("Debian GNU/Linux 12 (bookworm) on ann-laptop");
    facts.enabledSources = {};
    const QStringList lines = linesOf(make(facts, home.paths(), now, noProcesses));
    EXPECT_TRUE(lines.contains(QStringLiteral("window <text>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("system: <version>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("sources on: ")));
    // The case name is hidden, yet the cutoff still follows it.
    EXPECT_EQ(cutoff(facts, now), now - 259200);
}

TEST(DiagnosticReport, CutoffFollowsTheNamedWindowElseTheSetOne)
{
    Facts facts = plainFacts();
    const std::pair<QString, Date> rows[] = {
        {"day", now - 86400},
        {"threeDays", now - 259200},
        {"week", now - 604800},
        {"everything", Date::distantPast()},
    };
    for (const auto& [name, expected] : rows) {
        facts.window = name;
        EXPECT_EQ(cutoff(facts, now), expected) << name.toStdString();
    }
    facts.window = QStringLiteral("fortnight");
    facts.setWindow = SourceWindow::week;
    EXPECT_EQ(cutoff(facts, now), now - 604800);
}

TEST(DiagnosticReport, TallyGoesRightAfterTheBoardEvenWhenEmpty)
{
    TempHome home;
    const QStringList lines = linesOf(make(plainFacts(), home.paths(), now, noProcesses));
    const qsizetype board = lines.indexOf(QStringLiteral("== Board: 0 tiles"));
    ASSERT_GE(board, 0);
    EXPECT_EQ(lines.value(board + 1), QString());
    EXPECT_EQ(lines.value(board + 2),
              QStringLiteral("== Where the records went (details by each record below)"));
    // Then the app's folder and its cache files, here absent.
    EXPECT_EQ(lines.mid(board + 3, 6),
              (QStringList{"", "== Claude app folder", "not found", "",
                           "== Cache files (the newest 8 blob files, and the tables and logs the "
                           "database holds live, which is all Purrlot reads)",
                           "none found"}));
}

TEST(DiagnosticReport, TallySortsSourcesAsTextAndVerdictsByCount)
{
    Writer writer;
    for (int i = 0; i < 3; ++i)
        writer.count("older than window", "claude-code-remote");
    writer.count("tile", "claude-code-remote");
    writer.count("merged into C2", "claude-chat");
    writer.count("merged with its pair", "claude-chat");
    writer.count("tile", "claude-chat");
    writer.count("source off", "claude-code");
    EXPECT_EQ(
        tallyLines(writer),
        (QStringList{"", "== Where the records went (details by each record below)",
                     "claude-chat: 2 merged with its pair, 1 tile", "claude-code: 1 source off",
                     "claude-code-remote: 3 older than window, 1 tile"}));
}

TEST(DiagnosticReport, Verdicts)
{
    Facts facts = plainFacts();
    facts.tiles = {tile("claude-chat", "a", TriageState::done),
                   tile("claude-chat", "both", TriageState::done)};
    facts.gathered = {test::keyed("claude-chat", "g"), test::keyed("claude-chat", "both"),
                      test::keyed("claude-chat", "h")};
    facts.hidden = {test::keyed("claude-chat", "h"), test::keyed("claude-chat", "both")};
    const Outcomes outcomes(facts, now - 86400);

    int asked = 0;
    const auto pair = [&asked]() -> std::optional<QString> {
        ++asked;
        return QStringLiteral("C2");
    };
    const auto noPair = [&asked]() -> std::optional<QString> {
        ++asked;
        return std::nullopt;
    };
    const auto reason = [&asked] {
        ++asked;
        return QStringLiteral("older than window");
    };
    EXPECT_EQ(outcomes.verdict("claude-chat", "a", pair, reason), "tile");
    EXPECT_EQ(outcomes.verdict("claude-chat", "both", pair, reason), "tile");
    EXPECT_EQ(outcomes.verdict("claude-chat", "h", pair, reason), "hidden by you");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(outcomes.verdict("claude-chat", "g", pair, reason), "merged into C2");
    EXPECT_EQ(outcomes.verdict("claude-chat", "g", noPair, reason), "merged with its pair");
    EXPECT_EQ(outcomes.verdict("claude-chat", "g", reason), "merged with its pair");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(outcomes.verdict("claude-design", "x", pair, reason), "source off");
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(outcomes.verdict("claude-chat", "x", pair, reason), "older than window");
    EXPECT_EQ(asked, 3);
    // The key is provider and id: the same id of another source is another record.
    EXPECT_FALSE(outcomes.tile("claude-code", "a"));
    EXPECT_TRUE(outcomes.tile("claude-chat", "a"));
}

TEST(DiagnosticReport, FactsFromTheModel)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    auto chat = h.addProvider(QStringLiteral("claude-chat"));
    auto design = h.addProvider(QStringLiteral("claude-design"));
    PurrlotModel::setEnabled(h.settings, false, QStringLiteral("claude-design"));
    SourceWindows::set(SourceWindow::week, h.settings);
    code->sessions = {test::finished(QStringLiteral("shown"), h.time.now() - 60),
                      test::finished(QStringLiteral("hidden"), h.time.now() - 60)};
    auto model = h.makeModel();
    model->hide(code->sessions[1]);
    model->refresh();
    h.time.jump(600);

    const Facts facts =
        DiagnosticReport::facts(*model, h.settings, h.time.now(), "1.4 (?)", "debian 12");
    EXPECT_EQ(facts.purrlotVersion, QStringLiteral("1.4 (?)"));
    EXPECT_EQ(facts.system, QStringLiteral("debian 12"));
    EXPECT_EQ(facts.window, QStringLiteral("week"));
    EXPECT_EQ(facts.enabledSources, (QStringList{"claude-code", "claude-chat"}));
    ASSERT_EQ(facts.tiles.size(), 1u);
    EXPECT_EQ(facts.tiles[0].session.id, QStringLiteral("shown"));
    ASSERT_EQ(facts.hidden.size(), 1u);
    EXPECT_EQ(facts.hidden[0].id, QStringLiteral("hidden"));
    EXPECT_EQ(facts.gathered.size(), 2u);
    EXPECT_TRUE(facts.watching.startsWith(QStringLiteral("watching: kernel queues  reads ")));
    EXPECT_TRUE(facts.watching.endsWith(QStringLiteral("  over 10 min")));
}

TEST(DiagnosticReport, WatchingLine)
{
    PurrlotModel::WatchStats stats;
    stats.streaming = true;
    stats.reads = 14;
    stats.readsFromChanges = 3;
    stats.keptEvents = 27;
    stats.since = now - 12 * 60 - 59;
    EXPECT_EQ(watchingLine(stats, now),
              QStringLiteral("watching: file stream  reads 14 (3 from changes)  events 27"
                             "  rescans 0  over 12 min"));
    stats.since = now;
    EXPECT_TRUE(watchingLine(stats, now).endsWith(QStringLiteral("over 1 min")));
}

// The system line names the platform from os-release: no host, kernel or path.
TEST(DiagnosticReport, SystemPlatformFromOsRelease)
{
    TempHome home;
    const std::pair<QByteArray, QString> rows[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\nVERSION_ID=\"12\"\n",
         "debian 12"},
        {"NAME=Arch\nID=arch\n", "arch"},
        {"NAME=Nothing\n", "linux"},
        {"ID='fedora'\nVERSION_ID=40\n# ID=other\n", "fedora 40"},
    };
    for (const auto& [bytes, platform] : rows) {
        const QString file = home.write(QStringLiteral("os-release"), bytes);
        EXPECT_EQ(BoardDetails::systemPlatform(file), platform) << bytes.toStdString();
    }
    EXPECT_EQ(BoardDetails::systemPlatform(home.path() + QStringLiteral("/missing")),
              QStringLiteral("linux"));
    // A FIFO in its place is refused, not waited on.
    const QString fifo = home.path() + QStringLiteral("/fifo");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(BoardDetails::systemPlatform(fifo), QStringLiteral("linux"));
}

// The header's system line reads the release as the system names itself, and the version line
// says no more than the build knows.
TEST(DiagnosticReport, SystemAndVersionLinesSayWhatIsKnown)
{
    TempHome home;
    const std::pair<QByteArray, QString> rows[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\nVERSION_ID=\"12\"\n",
         "system: Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora Linux\nVERSION_ID=40\nID=fedora\n", "system: Fedora Linux 40"},
        {"ID=arch\n", "system: arch"},
        // The system's own name, whatever its signs or length, so long as it says no more.
        {"PRETTY_NAME=\"Pop!_OS 22.04 LTS\"\nID=pop\nVERSION_ID=\"22.04\"\n",
         "system: Pop!_OS 22.04 LTS"},
        {"PRETTY_NAME=\"Fedora Linux 39 (Workstation Edition Prerelease)\"\nID=fedora\n",
         "system: Fedora Linux 39 (Workstation Edition Prerelease)"},
        // A release that may say more than the system's name gives way to the platform's.
        {"PRETTY_NAME=\"Ann's laptop\"\nID=debian\n", "system: debian"},
        {"PRETTY_NAME=\"Debian GNU/Linux 12 on ann-laptop\"\nID=debian\nVERSION_ID=12\n",
         "system: debian 12"},
        {"PRETTY_NAME=\"ann@example.org\"\nID=\"ann's\"\n", "system: linux"},
    };
    for (const auto& [bytes, line] : rows) {
        Facts facts = plainFacts();
        const QString file = home.write(QStringLiteral("os-release"), bytes);
        facts.system = BoardDetails::systemText(BoardDetails::systemRelease(file),
                                                BoardDetails::systemPlatform(file));
        const QStringList lines = linesOf(make(facts, home.paths(), now, noProcesses));
        EXPECT_TRUE(lines.contains(line)) << bytes.toStdString();
    }

    EXPECT_EQ(versionText(QStringLiteral("0.1"), std::nullopt), QStringLiteral("0.1"));
    EXPECT_EQ(versionText(QStringLiteral("0.1"), QStringLiteral("212")),
              QStringLiteral("0.1 (212)"));
    EXPECT_EQ(versionText(std::nullopt, std::nullopt), QStringLiteral("?"));
    Facts facts = plainFacts();
    facts.purrlotVersion = versionText(QStringLiteral("0.1"), std::nullopt);
    EXPECT_TRUE(linesOf(make(facts, home.paths(), now, noProcesses))
                    .contains(QStringLiteral("Purrlot 0.1")));
}

TEST(DiagnosticReport, BoardCountsTilesBySourceAndState)
{
    std::vector<TrackedSession> tiles;
    for (int i = 0; i < 10; ++i)
        tiles.push_back(tile("claude-code", QString::number(i), TriageState::working));
    tiles.push_back(tile("claude-code", "d1", TriageState::done));
    tiles.push_back(tile("claude-code", "d2", TriageState::done));
    tiles.push_back(tile("claude-chat", "b", TriageState::blocked));
    tiles.push_back(tile("claude-chat", "c", TriageState::done));
    tiles.push_back(tile("Ann's Source", "x", TriageState::stale));
    tiles.push_back(tile("claude-code-remote", "r", TriageState::recent));
    Writer writer;
    board(tiles, writer);
    EXPECT_EQ(writer.lines, (QStringList{"", "== Board: 16 tiles", "<text>: 1 (1 stale)",
                                         "claude-chat: 2 (1 blocked, 1 done)",
                                         // As text: 10 working before 2 done.
                                         "claude-code: 12 (10 working, 2 done)",
                                         "claude-code-remote: 1 (1 recent)"}));
    EXPECT_TRUE(writer.tally.empty());

    Writer one;
    board({tile("claude-code", "a", TriageState::done)}, one);
    EXPECT_EQ(one.lines.value(1), QStringLiteral("== Board: 1 tile"));
}
