/*
 * Runs the search tool as a separate process and compares its exit code, output and messages with
 * fixed tables. The first test searches a fixture file with the time, zone and locale pinned, so
 * the day sections come out the same on any day and machine. The second feeds bad options or bad
 * JSON, the latter through standard input, and expects a message and no output. Both go through
 * one helper that starts the process and collects what it wrote.
 */
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// What one run left behind. The -1 cannot be mistaken for the codes 0 and 2 that the tests expect.
struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// 2026-03-30 13:00 in Berlin, the day after clocks went forward.
const QStringList fixed = {QStringLiteral("--now"),    QStringLiteral("1774868400"),
                           QStringLiteral("--tz"),     QStringLiteral("Europe/Berlin"),
                           QStringLiteral("--locale"), QStringLiteral("en_US")};

ToolRun run(QStringList arguments, const QByteArray& input = {})
{
    QProcess process;
    process.start(QStringLiteral(SEARCHQUERY_PATH), arguments);
    // A null array means that no input is sent, which differs from an empty one. Closing the
    // channel marks the end of the input; without it a tool reading standard input would go on
    // waiting.
    if (!input.isNull()) {
        process.write(input);
        process.closeWriteChannel();
    }
    process.waitForFinished(30000);
    // A crashed process has no meaningful exit code, so it is reported as -1.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

} // namespace

TEST(SearchQueryTool, PrintsCountLineAndRows)
{
    // Each case states the whole output: count line, row order, sections and matched fields.
    // "CAFÉ" and "cafe" both find a1 and a2, so case and accent do not matter. In the last case
    // the one-day range drops b1 from yesterday, while --include-hidden brings in e1.
    struct Row {
        QStringList options;
        QString output;
    } rows[] = {
        {{QStringLiteral("--query"), QStringLiteral("CAFÉ")},
         QStringLiteral("3 sessions · 1 more is hidden\n"
                        "a1\ttoday\t-\ttitle\n"
                        "a2\ttoday\t-\townName\n"
                        "b1\tyesterday\t-\tfirstPrompt\n")},
        // The 28th at 23:00 is the week, not yesterday: that day had 23 hours.
        {{},
         QStringLiteral("5 sessions · 1 more is hidden\n"
                        "a1\ttoday\t-\t-\n"
                        "a2\ttoday\t-\t-\n"
                        "b1\tyesterday\t-\t-\n"
                        "c1\tweek\tstart\t-\n"
                        "d1\tolder\tstart\t-\n")},
        {{QStringLiteral("--query"), QStringLiteral("package.js bar"),
          QStringLiteral("--include-hidden")},
         QStringLiteral("\n")}, // an empty count line and no rows
        {{QStringLiteral("--query"), QStringLiteral("#package.js"), QStringLiteral("--source"),
          QStringLiteral("claudeApp")},
         QStringLiteral("1 session\nc1\tweek\t-\tlastPrompt\n")},
        {{QStringLiteral("--query"), QStringLiteral("bar"), QStringLiteral("--time"),
          QStringLiteral("month")},
         QStringLiteral("\n")},
        {{QStringLiteral("--query"), QStringLiteral("bar")},
         QStringLiteral("1 session\nd1\tolder\t-\tfolderName,folderPath\n")},
        {{QStringLiteral("--query"), QStringLiteral("cafe"), QStringLiteral("--include-hidden"),
          QStringLiteral("--time"), QStringLiteral("day")},
         QStringLiteral("3 sessions\n"
                        "a1\ttoday\t-\ttitle\n"
                        "a2\ttoday\t-\townName\n"
                        "e1\ttoday\t-\ttitle\n")},
    };
    for (const Row& row : rows) {
        // The pinned options come first and the fixture last, as the one positional argument.
        const ToolRun r =
            run(fixed + row.options + QStringList{QStringLiteral(SEARCHQUERY_FIXTURE)});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(r.out.toStdString(), row.output.toStdString())
            << row.options.join(u' ').toStdString();
    }
}

TEST(SearchQueryTool, RefusesBadInputWithAMessage)
{
    // These cases carry their own file argument and run without the pinned options. The message is
    // only a fragment to look for, so the rest of the wording may change.
    struct Row {
        QStringList options;
        QByteArray input;
        const char* message;
    } rows[] = {
        {{QStringLiteral("--source"), QStringLiteral("everything"),
          QStringLiteral(SEARCHQUERY_FIXTURE)},
         {},
         "unknown source filter"},
        {{QStringLiteral("--tz"), QStringLiteral("Mars/Olympus"),
          QStringLiteral(SEARCHQUERY_FIXTURE)},
         {},
         "unknown time zone"},
        {{QStringLiteral("-")}, "[{\"id\": 1", "not JSON"},
        {{QStringLiteral("-")}, "{}", "must be a JSON array"},
        {{QStringLiteral("-")},
         "[{\"id\": \"x\", \"source\": \"Terminal\", \"lastActive\": 0}]",
         "entry 0"},
        {{QStringLiteral("/nonexistent/entries.json")}, {}, "cannot read"},
    };
    for (const Row& row : rows) {
        // In the case of the unknown source "Terminal", the id and time are well formed, so the
        // source alone causes the refusal. "entry 0" shows that entries are counted from zero.
        const ToolRun r = run(row.options, row.input);
        EXPECT_EQ(r.exitCode, 2) << row.message;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(row.message))) << r.err.toStdString();
        // Nothing may be printed before all the input has been accepted, or a caller could take
        // part of a result for a whole one.
        EXPECT_TRUE(r.out.isEmpty());
    }
}
