// The board details text: the program lines, the watching line and one block per tile.
#include "core/shell/BoardDetails.h"

#include "core/report/DiagnosticReport.h"
#include "core/session/SourceWindow.h"
#include "support/ModelHarness.h"
#include "support/SessionBuilder.h"
#include "support/TempHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace purrlot;
using test::ModelHarness;

// GoogleTest finds this overload through the namespace of QString, so a failed comparison prints
// readable text. It has to stay in the global namespace; inside the unnamed one below, that lookup
// would miss it.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Facts with every value known and times written as plain seconds, so the text is exact.
BoardDetails::Facts facts(Date now)
{
    // claudeAppPresent is left at its default, since a known app version is enough to fill the
    // Claude app line.
    BoardDetails::Facts f;
    f.version = QStringLiteral("1.4");
    f.build = QStringLiteral("212");
    f.claudeAppVersion = QStringLiteral("0.9.3");
    f.system = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    f.now = now;
    // Whole seconds after a T do not depend on time zone or locale: Date{100} prints as T100.
    f.formatTime = [](Date date) { return QStringLiteral("T%1").arg(date.seconds, 0, 'f', 0); };
    return f;
}

// These three lines come first in the text, which puts the window at index 3 and the watching line
// at index 4 in the tests that split it.
const QString header = QStringLiteral("Purrlot 1.4 (build 212)\n"
                                      "Claude app 0.9.3\n"
                                      "system: Debian GNU/Linux 12 (bookworm)\n");

// The text from the first tile block on.
QString blocks(const QString& text)
{
    // The marker is 8 characters long including its two newlines, hence the 8 skipped below. When
    // it is not found the result is empty, and a comparison with expected blocks fails.
    const qsizetype start = text.indexOf(QStringLiteral(" tiles\n\n"));
    return start < 0 ? QString() : text.mid(start + 8);
}

} // namespace

TEST(BoardDetails, AnEmptyBoard)
{
    ModelHarness h;
    auto model = h.makeModel();
    // The window is set after the model was built and must still appear, so the text has to use
    // the current setting.
    SourceWindows::set(SourceWindow::threeDays, h.settings);
    // The model was never started, so all counters are 0, while the span already shows its lowest
    // value of one minute. The blank line after the tile count is there even when no block
    // follows.
    EXPECT_EQ(BoardDetails::text(*model, h.settings, facts(h.time.now())),
              header + QStringLiteral("window threeDays\n"
                                      "watching: kernel queues  reads 0 (0 from changes)  events 0"
                                      "  rescans 0  over 1 min\n"
                                      "\n"
                                      "0 tiles\n"
                                      "\n"));
}

TEST(BoardDetails, UnknownVersionsAndNoClaudeApp)
{
    ModelHarness h;
    auto model = h.makeModel();
    BoardDetails::Facts f = facts(h.time.now());
    // With neither version nor build, the first line shows a question mark and leaves out the
    // build part altogether.
    f.version.reset();
    f.build.reset();
    f.claudeAppVersion.reset();
    const QStringList lines = BoardDetails::text(*model, h.settings, f).split(u'\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("Purrlot ?")) << "a build without a number says none";
    EXPECT_EQ(lines[1], QStringLiteral("Claude app not found"));
    f.claudeAppPresent = true; // its data folder holds data, its version is nowhere written
    EXPECT_EQ(BoardDetails::text(*model, h.settings, f).split(u'\n').value(1),
              QStringLiteral("Claude app version unknown"));
    EXPECT_EQ(lines[3], QStringLiteral("window day")) << "an unset window reads as a day";
}

TEST(BoardDetails, MinutesAreWholeAndAtLeastOne)
{
    // Minutes are cut, not rounded: 119.9 seconds is still 1 and 120 is 2. Anything below a minute
    // is raised to 1, including a negative span and NaN, which would otherwise have no sensible
    // whole number.
    struct Row {
        double seconds;
        QString ending;
    } rows[] = {{0, "over 1 min"},     {30, "over 1 min"},     {90, "over 1 min"},
                {119.9, "over 1 min"}, {120, "over 2 min"},    {3600, "over 60 min"},
                {-600, "over 1 min"},  {qQNaN(), "over 1 min"}};
    for (const Row& row : rows) {
        ModelHarness h;
        auto model = h.makeModel();
        // The span runs from the start of watching to the time in the facts, so the rows move that
        // time and the harness clock can stand still.
        const Date since = model->watching().since;
        const QString text = BoardDetails::text(*model, h.settings, facts(since + row.seconds));
        const QString watching = text.split(u'\n').value(4);
        EXPECT_TRUE(watching.endsWith(QStringLiteral("  ") + row.ending)) << row.seconds;
        EXPECT_FALSE(text.contains(QStringLiteral("stream:"))) << "no file stream, no stream line";
    }
}

TEST(BoardDetails, TheStreamContinuesTheWatchingEntry)
{
    ModelHarness h;
    h.addProvider(QStringLiteral("claude-code"), {QStringLiteral("/w")});
    auto model = h.makeModel();
    // The stream has to exist before the test can deliver to h.streams.last, so the model is
    // started first.
    model->start();
    h.time.advance(3);
    // A history marker is received but not kept.
    h.streams.last->deliver({QStringLiteral("/w/1.json"), QStringLiteral("/w")},
                            {0, FileStream::historyDone});
    // Queued events run here and timers due within a second run on the next line, so that the read
    // caused by the delivery is counted before the text is made.
    QCoreApplication::processEvents();
    h.time.advance(1);

    // 185 seconds are 3 whole minutes.
    const Date now = model->watching().since + 185;
    const QStringList lines = BoardDetails::text(*model, h.settings, facts(now)).split(u'\n');
    ASSERT_GE(lines.size(), 7);
    // One callback brought two raw events, of which the file change is kept and the marker is not,
    // so events is 1. Of the two reads, one is put down to that change.
    EXPECT_EQ(lines[4], QStringLiteral("watching: file stream  reads 2 (1 from changes)  events 1"
                                       "  rescans 0  over 3 min"));
    EXPECT_EQ(lines[5], QStringLiteral("  stream: 1 callbacks, 2 raw, 1 kept, 0 rescans"));
    EXPECT_EQ(lines[6], QString());
    EXPECT_EQ(lines[7], QStringLiteral("0 tiles"));

    model->stop();
    // Stopping the model removes the stream line, even though the stream had counted events
    // before.
    EXPECT_FALSE(BoardDetails::text(*model, h.settings, facts(now)).contains(u"stream:"));
}

TEST(BoardDetails, OneBlockPerTileInBoardOrder)
{
    ModelHarness h;
    auto code = h.addProvider(QStringLiteral("claude-code"));
    const Date now = h.time.now();

    Session full = test::session(QStringLiteral("a1"), SessionStatus::waiting, now - 60);
    full.title = QStringLiteral("Refactor");
    full.workSessionID = QStringLiteral("w-7");
    full.hostSessionID = QStringLiteral("h-9");
    full.workingDirectory = QStringLiteral("/src/purrlot");
    // Three different times make a mix-up of since, activity and read visible in the status line.
    full.statusUpdatedAt = Date{100};
    full.lastActivityAt = Date{200};
    full.readAt = Date{300};

    Session bare = test::session(QStringLiteral("b2"), SessionStatus::busy, now - 30);
    bare.title = QStringLiteral("Notes");

    // Empty strings are set here where the session above leaves its fields unset. The unset ones
    // get no line at all, while these print a label with nothing after it. An empty title does not
    // serve as a name either, so the name becomes a question mark.
    Session empty = test::session(QStringLiteral("c3"), SessionStatus::busy, now - 20);
    empty.title = QString();
    empty.workSessionID = QString();
    empty.hostSessionID = QString();
    empty.workingDirectory = QString();
    empty.lastActivityAt = Date{400};

    // The sessions are handed over in a different order from the one expected, so the order of the
    // blocks has to come from the board.
    code->sessions = {bare, full, empty};
    auto model = h.makeModel();
    model->refresh();
    // The two parts of a custom name are joined with a slash, and the title keeps its own line
    // because it differs. The next name has an empty second part and prints without a slash.
    model->rename(full, CustomName{QStringLiteral("fix"), QStringLiteral("web")});
    model->rename(bare, CustomName{QStringLiteral("Notes"), QString()});
    // Blocks follow the board: blocked first, then the latest activity first.
    ASSERT_EQ(model->sessions().size(), 3u);
    ASSERT_EQ(model->sessions()[1].id(), QStringLiteral("c3"));

    const QString text = BoardDetails::text(*model, h.settings, facts(now));
    // Checks the join between the count and the first block, which blocks() cuts away before the
    // full comparison.
    EXPECT_TRUE(text.contains(QStringLiteral("\n\n3 tiles\n\nclaude-code  blocked  a1\n")));
    const QString expected = QStringLiteral(
        "claude-code  blocked  a1\n"
        "    name: fix / web\n"
        "    title: Refactor\n"
        "    work: w-7\n"
        "    host: h-9\n"
        "    folder: /src/purrlot\n"
        "    status: waiting  since T100  activity T200  read T300\n"
        // present but empty values still print their labels
        "claude-code  working  c3\n"
        "    name: ?\n"
        "    title: \n"
        "    work: \n"
        "    host: \n"
        "    folder: \n"
        "    status: busy  activity T400\n"
        // a custom name equal to the title: no title line; no times: the status alone
        "claude-code  working  b2\n"
        "    name: Notes\n"
        "    status: busy\n");
    EXPECT_EQ(blocks(text), expected);
}

TEST(BoardDetails, TheProgramVersionIsTheOneStartUpDeclares)
{
    // The application version belongs to the whole process, so the value set last here is also
    // what later tests in the same run find.
    QCoreApplication::setApplicationVersion(QStringLiteral("2.3.1"));
    EXPECT_EQ(BoardDetails::programVersion(), QStringLiteral("2.3.1"));
    QCoreApplication::setApplicationVersion(QString());
    // Both nullopt and some other text pass; what is refused is a version that is present but
    // empty, which would print as a blank.
    EXPECT_NE(BoardDetails::programVersion(), std::optional<QString>(QString()))
        << "an unknown version is missing, never empty";
}

TEST(BoardDetails, LocalTimesShowTheDateAndTheMinute)
{
    // The time falls on a full minute, so one second more stays within it and 60 more reach the
    // next. Being in the middle of the year, it lies in 2024 in every time zone.
    const Date midYear = Date::fromUnix(1719835620); // 2024-07-01 12:07 UTC
    const QString text = BoardDetails::localTime(midYear);
    // The full text is not compared, because it depends on the locale and time zone of the
    // machine.
    EXPECT_TRUE(text.contains(QStringLiteral("2024"))) << text.toStdString();
    EXPECT_NE(BoardDetails::localTime(midYear + 60), text) << "minutes are shown";
    EXPECT_EQ(BoardDetails::localTime(midYear + 1), text) << "seconds are not";
}

TEST(BoardDetails, TheSystemIsLinuxAndTheReleaseItsOsReleaseNames)
{
    test::TempHome home;
    // A pretty name goes before the others, as in the first row, which has all three. Without one,
    // the name is used, followed by the version if there is one; an ID alone gives nothing.
    struct Row {
        const char* file;
        const char* release;
    } rows[] = {
        {"NAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
         "(bookworm)\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        // without a pretty name, the name and the version
        {"# a comment=no\nNAME=Fedora\nVERSION_ID=40\n", "Fedora 40"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        // escapes undone inside double quotes only
        {"PRETTY_NAME=\"Say \\\"hi\\\" \\\\o/\"\n", "Say \"hi\" \\o/"},
        {"PRETTY_NAME='a\\b'\n", "a\\b"},
        // a value cannot break the details' lines
        {"PRETTY_NAME=\"Evil\x1b[31m OS\x07\"\n", "Evil[31m OS"},
        {"ID=debian\n", ""},
        {"", ""},
        {"\xff\xfe\x00garbage", ""},
    };
    for (const Row& row : rows) {
        // Passing the path keeps the machine's own os-release out of the result.
        const QString path = home.write(QStringLiteral("os-release"), QByteArray(row.file));
        EXPECT_EQ(BoardDetails::systemRelease(path), QString::fromUtf8(row.release)) << row.file;
    }
    EXPECT_EQ(BoardDetails::systemRelease(home.path() + QStringLiteral("/missing")), QString());
    EXPECT_EQ(BoardDetails::systemRelease(home.path()), QString()) << "a folder gives nothing";

    // A huge file is read only as far as any real one goes.
    const QString huge =
        home.write(QStringLiteral("huge"),
                   "PRETTY_NAME=Early\n" + QByteArray(1 << 20, 'x') + "\nPRETTY_NAME=Late\n");
    // Early stands at the start of the file. Late comes after 1 << 20 = 1048576 bytes of filler
    // and must not replace it.
    EXPECT_EQ(BoardDetails::systemRelease(huge), QStringLiteral("Early"));

    // The release text wins and keeps its own capitals; the second argument serves when the
    // release is empty.
    EXPECT_EQ(BoardDetails::systemText(QStringLiteral("Fedora 40"), QStringLiteral("fedora 40")),
              QStringLiteral("Fedora 40"));
    EXPECT_EQ(BoardDetails::systemText(QString(), QStringLiteral("arch")), QStringLiteral("arch"));
}

// The details and the diagnostic report are pasted side by side into one message: the program
// and the system read the same in both.
TEST(BoardDetails, SaysTheProgramAndTheSystemAsTheDiagnosticReportDoes)
{
    ModelHarness h;
    auto model = h.makeModel();
    // programFacts() describes the running program and machine, so no fixed text can be expected,
    // and the facts of the report serve as the reference.
    const QStringList lines =
        BoardDetails::text(*model, h.settings, BoardDetails::programFacts()).split(u'\n');
    const DiagnosticReport::Facts report =
        DiagnosticReport::facts(*model, h.settings, h.time.now());
    ASSERT_GE(lines.size(), 3);
    // The first line depends on whether this program has a build number. With one, the line is put
    // together from version and build; without one, it must carry the same version text as the
    // report.
    if (const std::optional<QString> build = BoardDetails::programBuild())
        EXPECT_EQ(lines[0], QStringLiteral("Purrlot ") + *BoardDetails::programVersion() +
                                QStringLiteral(" (build ") + *build + u')');
    else
        EXPECT_EQ(lines[0], QStringLiteral("Purrlot ") + report.purrlotVersion);
    EXPECT_EQ(lines[2], QStringLiteral("system: ") + report.system);
    // Two empty system texts would pass the comparison above, so the report must also name one.
    EXPECT_FALSE(report.system.isEmpty());
}
