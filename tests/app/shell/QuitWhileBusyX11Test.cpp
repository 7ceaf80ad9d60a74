// The program asked to end (SIGTERM) while its threads are busy: live sessions being read, the
// search index reading past transcripts, the Claude app's database folder at mode 000. Every
// quit ends with 0, whenever it comes, and leaves no sanitizer report in the sanitized build.
// scripts/quit-loop.sh runs the same quit some hundreds of times.
#include "support/ProgramOnX.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace purrlot {
namespace {

class QuitWhileBusyOnX : public test::ProgramOnX {
protected:
    // Past transcripts enough that the index is still reading when the quit comes: short ones,
    // and one in ten long.
    void addTranscripts(int count)
    {
        const QByteArray body(600, 'x');
        for (int i = 0; i < count; ++i) {
            const QString id =
                QStringLiteral("10000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            const QByteArray common =
                "\"cwd\":\"/home/dev/project-" + QByteArray::number(i % 20) +
                "\",\"entrypoint\":\"cli\",\"sessionId\":\"" + id.toUtf8() +
                "\",\"timestamp\":\"2025-10-09T08:" + QByteArray::number(10 + i % 50) +
                ":00.000Z\"";
            QByteArray lines = "{\"type\":\"user\"," + common +
                               ",\"message\":{\"role\":\"user\",\"content\":\"Look at issue " +
                               QByteArray::number(i) + "\"}}\n";
            for (int turn = 0; turn < (i % 10 == 0 ? 120 : 10); ++turn)
                lines += "{\"type\":\"assistant\"," + common +
                         ",\"message\":{\"role\":\"assistant\",\"content\":[{\"type\":\"text\","
                         "\"text\":\"" +
                         body + "\"}]}}\n";
            m_home.write(QStringLiteral(".claude/projects/-home-dev-project-%1/%2.jsonl")
                             .arg(i % 20)
                             .arg(id),
                         lines);
        }
    }

    // The app's files as its own fixture has them, the database folder closed to all.
    void addAppWithClosedDatabase()
    {
        const QString from = QStringLiteral(PURRLOT_FIXTURES "/claudeapp/Claude");
        QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            QFile source(file);
            ASSERT_TRUE(source.open(QIODevice::ReadOnly));
            m_home.write(QStringLiteral(".config/Claude") + file.mid(from.size()),
                         source.readAll());
        }
        m_database =
            m_home.path() +
            QStringLiteral("/.config/Claude/IndexedDB/https_claude.ai_0.indexeddb.leveldb");
        ASSERT_TRUE(QFile::setPermissions(m_database, {}));
    }

    void TearDown() override
    {
        QFile::setPermissions(m_database, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        test::ProgramOnX::TearDown();
    }

    // Starts the program as a plain user meets the folder: root passes over a folder's mode.
    void startAsPlainUser()
    {
        m_program.setProcessEnvironment(test::programEnvironment(m_home));
        m_program.setProcessChannelMode(QProcess::MergedChannels);
        if (::geteuid() == 0)
            m_program.start(QStringLiteral("setpriv"),
                            {QStringLiteral("--bounding-set"),
                             QStringLiteral("-dac_override,-dac_read_search"), QStringLiteral("--"),
                             QStringLiteral(PURRLOT_BINARY)});
        else
            m_program.start(QStringLiteral(PURRLOT_BINARY), {});
        ASSERT_TRUE(m_program.waitForStarted(5000));
        ASSERT_TRUE(
            test::waitUntil([this] { return !(m_window = test::boardWindow()).isEmpty(); }, 30000))
            << "no board window";
    }

    QString m_database;
};

TEST_F(QuitWhileBusyOnX, AQuitWhileTheThreadsAreBusyEndsWithZero)
{
    addSessions(12);
    addTranscripts(600);
    addAppWithClosedDatabase();
    if (HasFatalFailure())
        return;

    // Right after the board shows, while Find Session is opening, and a while after it opened.
    struct Round {
        const char* name;
        int beforeFind; // ms after the board showed; below zero: no Find Session
        int beforeQuit; // ms after that
    };
    const Round rounds[] = {
        {"at once", -1, 0},
        {"as Find Session opens", 0, 0},
        {"while the index reads", 200, 150},
        {"while the index reads, later", 600, 400},
        {"once the sources were read", -1, 1500},
    };
    for (const Round& round : rounds) {
        SCOPED_TRACE(round.name);
        startAsPlainUser();
        if (HasFatalFailure())
            return;
        if (round.beforeFind >= 0) {
            QThread::msleep(round.beforeFind);
            test::xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+super+f")});
        }
        QThread::msleep(round.beforeQuit);
        ::kill(pid_t(m_program.processId()), SIGTERM);
        ASSERT_TRUE(m_program.waitForFinished(60000));
        const QString said = QString::fromLocal8Bit(m_program.readAll());
        EXPECT_EQ(m_program.exitStatus(), QProcess::NormalExit) << said.toStdString();
        EXPECT_EQ(m_program.exitCode(), 0) << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("Sanitizer")) ||
                     said.contains(QStringLiteral("runtime error")))
            << said.toStdString();
    }
}

} // namespace
} // namespace purrlot
