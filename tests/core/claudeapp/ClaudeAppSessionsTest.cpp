/*
 * Checks the lookup that ties a session UUID to the name of the JSON record holding it, from the
 * bytes of one record up to a scan of the whole folder. The first test feeds bytes straight to the
 * matcher; the later ones write records into a temporary home and compare the returned map from
 * UUID to file name. One sessions object is asked again and again while files change, because it
 * keeps what it read and counts its reads. The last test goes to a single file and also checks
 * whether it was opened.
 */
#include "core/claudeapp/ClaudeAppSessions.h"

#include "support/TempHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace purrlot;

namespace {

// Both ids are in lower case because the matcher refuses a UUID in upper case.
const QByteArray uuid = "0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
const QByteArray other = "11111111-2222-4333-8444-555555555555";

// The id's key comes first, so LongRecords can cut the opening brace with mid(1) and put filler in
// front.
QByteArray record(const QByteArray& id)
{
    return "{\"cliSessionId\":\"" + id + "\",\"x\":1}";
}

void setModified(const QString& file, qint64 unixSeconds)
{
    // ReadWrite does not truncate, so the content stays as it was and only the modification time
    // moves. The ASSERT macros need a function returning void, and a failure leaves this helper,
    // not the calling test.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::fromSecsSinceEpoch(unixSeconds, Qt::UTC),
                              QFileDevice::FileModificationTime));
}

} // namespace

TEST(ClaudeAppSessions, CliSessionID)
{
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> expected;
    };
    // The refused cases each break one thing: in "unclosed", for instance, the whole UUID is there
    // and just its closing quote is missing.
    const std::vector<Case> cases = {
        {"plain", record(uuid), QString::fromLatin1(uuid)},
        {"white space round the colon", "{\"cliSessionId\" \t\r\n: \n\"" + uuid + "\"}",
         QString::fromLatin1(uuid)},
        {"upper case", record(uuid.toUpper()), std::nullopt},
        {"not a uuid", record("local_123"), std::nullopt},
        {"no colon", "{\"cliSessionId\" \"" + uuid + "\"}", std::nullopt},
        {"not a string", "{\"cliSessionId\": 12}", std::nullopt},
        {"unclosed", "{\"cliSessionId\": \"" + uuid, std::nullopt},
        {"no key", "{\"sessionId\": \"" + uuid + "\"}", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClaudeAppSessions::cliSessionID(c.data), c.expected) << c.name;
    }
}

TEST(ClaudeAppSessions, FindsRecordsTwoLevelsDown)
{
    const test::TempHome home;
    const QString root = ClaudeAppSessions::folder(home.paths());
    EXPECT_EQ(root, home.path() + "/.config/Claude/claude-code-sessions");
    ClaudeAppSessions sessions(root);
    // A folder that does not exist gives no value, which differs from an empty map. The same
    // object finds the records once the folder appears.
    EXPECT_EQ(sessions.ids(), std::nullopt);

    const QString base = ".config/Claude/claude-code-sessions/";
    home.write(base + "a/b/local_x.json", record(uuid));
    home.write(base + "a/local_y.json", record(other));     // too shallow
    home.write(base + "a/b/y.json", record(other));         // not named local_
    home.write(base + "a/b/c/local_z.json", record(other)); // too deep
    // Depth and name are right here, so the upper-case UUID alone keeps this record out.
    home.write(base + "a/b/local_upper.json", record("ABCDEF00-2222-4333-8444-555555555555"));
    const auto ids = sessions.ids();
    ASSERT_TRUE(ids);
    EXPECT_EQ(*ids, (QHash<QString, QString>{{QString::fromLatin1(uuid), "local_x"}}));
}

TEST(ClaudeAppSessions, LongRecords)
{
    const test::TempHome home;
    const QString base = ".config/Claude/claude-code-sessions/a/b/";
    // In local_found.json the opening part takes 17 bytes, so the id's key starts at offset 317,
    // past byte 256. In local_far.json the 5000 spaces move it to 5017, past 4096. The capital S
    // in "cliSessionId" keeps that key from passing for "sessionId".
    const QByteArray filler(300, ' ');
    // The id after byte 256 is found when "sessionId" shows within the first 256 bytes...
    home.write(base + "local_found.json", "{\"sessionId\":\"s\"," + filler + record(uuid).mid(1));
    // ...and not without it, nor beyond the first 4 KiB.
    home.write(base + "local_nokey.json", "{" + filler + record(other).mid(1));
    home.write(base + "local_far.json",
               "{\"sessionId\":\"s\"," + QByteArray(5000, ' ') + record(other).mid(1));
    ClaudeAppSessions sessions(ClaudeAppSessions::folder(home.paths()));
    EXPECT_EQ(*sessions.ids(),
              (QHash<QString, QString>{{QString::fromLatin1(uuid), "local_found"}}));
}

TEST(ClaudeAppSessions, ReadsOnlyChangedRecords)
{
    const test::TempHome home;
    const QString base = ".config/Claude/claude-code-sessions/a/b/";
    const QString first = home.write(base + "local_1.json", record(uuid));
    const QString second = home.write(base + "local_2.json", record(other));
    const QString third = home.write(base + "local_3.json", "{}");
    ClaudeAppSessions sessions(ClaudeAppSessions::folder(home.paths()));
    ASSERT_EQ(sessions.ids()->size(), 2);
    // All three files are read, the one without an id included, and the next call remembers that
    // one as well.
    EXPECT_EQ(sessions.recordsRead(), 3);
    sessions.ids();
    EXPECT_EQ(sessions.recordsRead(), 3);

    // This time lies before the one the file was written with, so going back counts as a change
    // too. The content is the same: still two ids, but one more read.
    setModified(second, 1'600'000'000);
    EXPECT_EQ(sessions.ids()->size(), 2);
    EXPECT_EQ(sessions.recordsRead(), 4);

    QFile::remove(first);
    EXPECT_EQ(*sessions.ids(), (QHash<QString, QString>{{QString::fromLatin1(other), "local_2"}}));
    // A record that comes back under the same path is read again, not remembered.
    home.write(base + "local_1.json", record(uuid));
    EXPECT_EQ(sessions.ids()->size(), 2);
    // Removing the first record cost no read; its return accounts for the step from 4 to 5.
    EXPECT_EQ(sessions.recordsRead(), 5);
    Q_UNUSED(third);
}

TEST(ClaudeAppSessions, ARecordIsOpenedWithoutWaitingOnAFifo)
{
    test::TempHome home;
    const QString file = home.write("a/b/local_x.json", record(uuid));
    bool opened = false;
    EXPECT_EQ(ClaudeAppSessions::recordID(file, &opened), QString::fromLatin1(uuid));
    EXPECT_TRUE(opened);

    // A FIFO where the record was (put there after the folder was listed): refused at once,
    // where a plain open would wait for a writer that never comes.
    ASSERT_TRUE(QFile::remove(file));
    // mkfifo fails on a path that exists, hence the removal before it. Mode 0600 lets the owner
    // read, so permissions are not what refuses the open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
    EXPECT_EQ(ClaudeAppSessions::recordID(file, &opened), std::nullopt);
    // The flag was still true from the first call, so this also shows that recordID resets it.
    EXPECT_FALSE(opened);
    EXPECT_EQ(ClaudeAppSessions::recordID(home.path() + "/a/b/local_missing.json"), std::nullopt);
}
