/*
 * Runs the board dump program as a child process on a home folder that the test has filled, and
 * checks the text it prints. dump() starts the program with the home as its last argument, expects
 * exit code 0 and hands back standard output. Board lines hold six fields parted by tabs, so a
 * test either compares the whole text or splits it. snapshot() lists a folder before and after a
 * run to show that the run changed nothing there.
 */
#include "platform/linux/ProcProcessTable.h"
#include "support/ClaudeCodeRegistry.h"
#include "support/SleepChild.h"
#include "support/TempHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Every file below a folder with its size and modification time.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    // Folders are listed too, so a new empty one counts as a difference. Hidden has to be asked
    // for, since the iterator otherwise leaves out dot files.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        // A rewrite that keeps a file's length still shows in its modification time, taken in
        // milliseconds.
        files << info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order, and two lists are equal only when their lines come in the
    // same order.
    files.sort();
    return files;
}

// Gives back the output even when a check in here has failed: the ASSERT macros return no value,
// so a function that returns text has to use EXPECT. A program that hangs fails the test after 20
// seconds.
QString dump(const QString& home, const QStringList& options = {})
{
    QProcess tool;
    tool.start(QStringLiteral(PURRLOT_BOARDDUMP), options + QStringList{home});
    EXPECT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(BoardDump, ShowsTheLiveSessionsAndWritesNothingUnderClaude)
{
    test::TempHome home;
    // The record needs the pid of a process that is really running, with the start time the
    // process table gives for it.
    const test::SleepChild sleeper;
    ASSERT_GT(sleeper.pid(), 0) << "sleep did not start";
    const std::int32_t pid = sleeper.pid();
    ProcProcessTable processes;
    const std::optional<Date> started = processes.startTime(pid);
    // Stops here without a start time, because the records below read the optional's value.
    ASSERT_TRUE(started);

    const QString id = QStringLiteral("0a1b2c3d-0000-4000-8000-00000000abcd");
    test::writeRegistryFile(
        home, pid,
        test::registryRecord(pid, id, *started,
                             {{QStringLiteral("cwd"), home.path() + QStringLiteral("/app")},
                              {QStringLiteral("name"), QStringLiteral("fix-login")},
                              {QStringLiteral("status"), QStringLiteral("waiting")},
                              {QStringLiteral("waitingFor"), QStringLiteral("input needed")}}));
    // A record whose process is gone.
    test::writeRegistryFile(
        home, 999999,
        test::registryRecord(999999, QStringLiteral("1a1b2c3d-0000-4000-8000-00000000abcd"),
                             *started));
    // Taken after the test's own writes, so that a difference can only have come later.
    const QStringList before = snapshot(home.path() + QStringLiteral("/.claude"));

    const QString board = dump(home.path());
    // The record's name comes out as the third field, its waiting status as "blocked" and its
    // waitingFor text as the last field. As the whole output is compared, this also shows that the
    // record for pid 999999 adds no line.
    EXPECT_EQ(
        board,
        QStringLiteral("claude-code\t%1\tfix-login\tblocked\tterminal\tinput needed\n").arg(id));
    EXPECT_EQ(snapshot(home.path() + QStringLiteral("/.claude")), before);
}

TEST(BoardDump, AnEmptyHomeSaysWhyTheBoardIsEmpty)
{
    test::TempHome home;
    EXPECT_EQ(dump(home.path()),
              QStringLiteral("empty board: All quiet — Nothing in the last 24 hours\n"));
    // The same home again, now with these five sources turned off: the board is as empty as
    // before, but the reason printed for it changes.
    home.write(
        QStringLiteral(".config/Purrlot/settings.json"),
        R"({"provider.claude-code.enabled": false, "provider.claude-code-remote.enabled": false,
                   "provider.claude-cowork.enabled": false, "provider.claude-design.enabled": false,
                   "provider.claude-chat.enabled": false})");
    EXPECT_EQ(dump(home.path()),
              QStringLiteral("empty board: Sources off — Turn one on in Settings\n"));
}

TEST(BoardDump, ClaudeAppFixturesOnTheBoardAndInHistory)
{
    // PURRLOT_FIXTURES has to be a string literal, because the compiler joins it to the text that
    // follows.
    const QString fixtures = QStringLiteral(PURRLOT_FIXTURES "/claudeapp");
    test::TempHome home;
    QDirIterator it(fixtures + QStringLiteral("/Claude"), QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        QFile in(file);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        // The relative path keeps the layout: a/b below the fixtures' Claude folder becomes
        // .config/Claude/a/b in the home.
        home.write(QStringLiteral(".config/Claude/") +
                       QDir(fixtures + QStringLiteral("/Claude")).relativeFilePath(file),
                   in.readAll());
    }
    // The fixtures' dates lie in the past: look back without limit.
    home.write(QStringLiteral(".config/Purrlot/settings.json"), R"({"sourceWindow": 0})");

    const QStringList lines =
        dump(home.path(), {QStringLiteral("--history")}).split(u'\n', Qt::SkipEmptyParts);
    // This line parts the output into the board before it and the history after it. Without it the
    // index would be -1 and both calls to mid() would take every line, hence the ASSERT.
    const qsizetype split = lines.indexOf(QStringLiteral("# history"));
    ASSERT_GE(split, 0);
    QStringList history = lines.mid(split + 1);
    // The order of printing does not count. The expected file is compared as it stands, so its
    // lines must be kept in this sort order.
    history.sort();
    QFile expected(fixtures + QStringLiteral("/expected/history.tsv"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(history, QString::fromUtf8(expected.readAll()).split(u'\n', Qt::SkipEmptyParts))
        << history.join(u'\n').toStdString();

    // The board: one tile per piece of work, archived conversations left to search.
    QHash<QString, QStringList> board;
    for (const QString& line : lines.mid(0, split)) {
        const QStringList fields = line.split(u'\t');
        ASSERT_EQ(fields.size(), 6) << line.toStdString();
        // Keyed by the id in the second field. A repeated id replaces the earlier entry, so the
        // size below counts different ids.
        board.insert(fields[1], fields);
    }
    EXPECT_EQ(board.size(), 11) << lines.mid(0, split).join(u'\n').toStdString();
    const QString bridgedChat = QStringLiteral("c0ffee00-0000-4000-8000-000000000006");
    // Must hold before board[bridgedChat] is used: on a missing key, operator[] inserts an empty
    // list, and reading its third field would run past the end.
    ASSERT_TRUE(board.contains(bridgedChat));
    // The Code session the chat belongs to is folded into it and lends it its title.
    EXPECT_FALSE(board.contains(QStringLiteral("session_01BRIDGED")));
    EXPECT_EQ(board[bridgedChat][2], QStringLiteral("Title from the app"));
    EXPECT_FALSE(board.contains(QStringLiteral("c0ffee00-0000-4000-8000-000000000002")));
    EXPECT_FALSE(board.contains(QStringLiteral("c0ffee00-0000-4000-8000-000000000009")));
    EXPECT_FALSE(board.contains(QStringLiteral("session_01NODATE")));
    const QStringList waiting = board.value(QStringLiteral("c0ffee00-0000-4000-8000-000000000001"));
    ASSERT_EQ(waiting.size(), 6);
    EXPECT_EQ(waiting[0], QStringLiteral("claude-chat"));
    EXPECT_EQ(waiting[3], QStringLiteral("blocked"));
    EXPECT_EQ(waiting[4], QStringLiteral("desktop"));
    // For a missing id both value() calls fall back to something empty, so the comparison fails
    // without an index out of range.
    EXPECT_EQ(board.value(QStringLiteral("c0ffee00-0000-4000-8000-000000000003")).value(0),
              QStringLiteral("claude-design"));
    EXPECT_EQ(board.value(QStringLiteral("session_01BLOCKED")).value(3), QStringLiteral("blocked"));
}
