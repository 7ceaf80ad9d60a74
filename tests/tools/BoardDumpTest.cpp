#include "platform/linux/ProcProcessTable.h"
#include "support/ClaudeCodeRegistry.h"
#include "support/SleepChild.h"
#include "support/TempHome.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Every file below a folder with its size and modification time.
QStringList snapshot(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        files << info.filePath() + u' ' + QString::number(info.size()) + u' ' +
                     QString::number(info.lastModified().toMSecsSinceEpoch());
    }
    files.sort();
    return files;
}

QString dump(const QString& home)
{
    QProcess tool;
    tool.start(QStringLiteral(PURRLOT_BOARDDUMP), {home});
    EXPECT_TRUE(tool.waitForFinished(20000));
    EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

} // namespace

TEST(BoardDump, ShowsTheLiveSessionsAndWritesNothingUnderClaude)
{
    test::TempHome home;
    const test::SleepChild sleeper;
    ASSERT_GT(sleeper.pid(), 0) << "sleep did not start";
    const std::int32_t pid = sleeper.pid();
    ProcProcessTable processes;
    const std::optional<Date> started = processes.startTime(pid);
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
    test::writeRegistryFile(home, 999999,
                            test::registryRecord(999999, QStringLiteral("1a1b2c3d-0000-4000-8000-00000000abcd"),
                                                 *started));
    const QStringList before = snapshot(home.path() + QStringLiteral("/.claude"));

    const QString board = dump(home.path());
    EXPECT_EQ(board, QStringLiteral("claude-code\t%1\tfix-login\tblocked\tterminal\tinput needed\n")
                         .arg(id));
    EXPECT_EQ(snapshot(home.path() + QStringLiteral("/.claude")), before);
}

TEST(BoardDump, AnEmptyHomeSaysWhyTheBoardIsEmpty)
{
    test::TempHome home;
    EXPECT_EQ(dump(home.path()), QStringLiteral("empty board: All quiet — Nothing in the last 24 hours\n"));
    home.write(QStringLiteral(".config/Purrlot/settings.json"),
               R"({"provider.claude-code.enabled": false, "provider.claude-code-remote.enabled": false,
                   "provider.claude-cowork.enabled": false, "provider.claude-design.enabled": false,
                   "provider.claude-chat.enabled": false})");
    EXPECT_EQ(dump(home.path()), QStringLiteral("empty board: Sources off — Turn one on in Settings\n"));
}
