/*
 * Checks the debug log by calling PurrlotLog::note and reading back the file it leaves in a
 * temporary home. The fixture points the log at that home, and a test creates the marker file
 * there before it expects any output. The folder and the size cap are set through static calls and
 * outlive a single test, so whoever changes them has to set them back.
 */
#include "core/base/PurrlotLog.h"

#include "support/TempHome.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace purrlot;

namespace {

class PurrlotLogTest : public ::testing::Test {
protected:
    void SetUp() override { PurrlotLog::testing::setFolder(home.path()); }
    // Runs before the fixture's members are destroyed, so the log stops pointing at the home while
    // that folder still exists.
    void TearDown() override { PurrlotLog::testing::setFolder(QString()); }

    QString marker() const { return home.path() + QStringLiteral("/purrlot.debug"); }
    QString log() const { return home.path() + QStringLiteral("/purrlot.log"); }
    void switchOn() const { home.write(QStringLiteral("purrlot.debug"), ""); }
    // The final newline is dropped first, or the split would add an empty last entry: "one\ntwo\n"
    // gives two lines, not three. An empty log still gives one empty line.
    QStringList lines() const
    {
        QString text = QString::fromUtf8(home.read(log()));
        if (text.endsWith(u'\n'))
            text.chop(1);
        return text.split(u'\n');
    }

    test::TempHome home;
};

} // namespace

TEST_F(PurrlotLogTest, WritesNothingWithoutTheMarker)
{
    for (int i = 0; i < 100; ++i)
        PurrlotLog::note(QStringLiteral("model: read"));
    // The file must not even be created; an empty log would fail here.
    EXPECT_FALSE(home.exists(log()));
}

TEST_F(PurrlotLogTest, AppendsTimeTwoSpacesAndTheMessage)
{
    switchOn();
    PurrlotLog::note(QStringLiteral("file stream unavailable — falling back to kernel queues"));
    // A null message still takes a line of its own, holding just the time and the two spaces.
    PurrlotLog::note(QString());
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    // Both clock styles pass, 08:05:09 as well as 8:05:09 AM, so the test doesn't depend on the
    // locale.
    const QRegularExpression timeOfDay(QStringLiteral("^\\d{1,2}:\\d{2}:\\d{2}( [AP]M)?  "));
    EXPECT_TRUE(timeOfDay.match(written[0]).hasMatch()) << written[0].toStdString();
    EXPECT_TRUE(written[0].endsWith(
        QStringLiteral("  file stream unavailable — falling back to kernel queues")));
    EXPECT_TRUE(timeOfDay.match(written[1]).hasMatch());
    EXPECT_TRUE(written[1].endsWith(QStringLiteral("  ")));

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(log()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(PurrlotLogTest, TheMarkerSwitchesItOffAndOnWithoutRestart)
{
    switchOn();
    PurrlotLog::note(QStringLiteral("one"));
    // Nothing but the marker changes between the notes, so note() has to notice by itself that it
    // went and came back. A remembered answer would either keep "lost" or drop "two".
    QFile::remove(marker());
    PurrlotLog::note(QStringLiteral("lost"));
    switchOn();
    PurrlotLog::note(QStringLiteral("two"));
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written[0].endsWith(QStringLiteral("  one")));
    EXPECT_TRUE(written[1].endsWith(QStringLiteral("  two")));
}

TEST_F(PurrlotLogTest, EightThreadsWriteWholeLines)
{
    switchOn();
    constexpr int threads = 8;
    constexpr int perThread = 200;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // Each thread pads with its own letter, thread 2 with c, so a piece of another
            // thread's line inside this one would show.
            const QString padding(300, QChar(u'a' + t));
            for (int i = 0; i < perThread; ++i)
                PurrlotLog::note(QStringLiteral("thread %1 line %2 %3").arg(t).arg(i).arg(padding));
        });
    }
    for (std::thread& w : workers)
        w.join();

    const QStringList written = lines();
    ASSERT_EQ(written.size(), threads * perThread);
    // One captured letter and 299 repeats make up the 300 of padding, and the $ allows nothing
    // after them. The start is left open for the time.
    const QRegularExpression whole(QStringLiteral("  thread (\\d) line \\d+ ([a-h])\\2{299}$"));
    for (const QString& line : written) {
        const QRegularExpressionMatch m = whole.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.left(80).toStdString();
        // The letter's distance from a must equal the thread number: c gives 2, for thread 2.
        EXPECT_EQ(m.captured(2).at(0).unicode() - u'a', m.captured(1).toInt());
    }
}

// Titles come from other tools' files: one holding line breaks or terminal controls must
// neither forge a line nor reach the terminal of whoever tails the log.
TEST_F(PurrlotLogTest, ControlsInAMessageAreEscapedIntoOneLine)
{
    switchOn();
    const QString nul(1, QChar(u'\0'));
    const struct {
        const char* name;
        QString message;
        QString written;
    } rows[] = {
        {"forged line", QStringLiteral("focus a\n12:00:00  model: forged"),
         QStringLiteral("focus a\\n12:00:00  model: forged")},
        {"ESC and BEL", QStringLiteral("t \x1B]0;owned\x07 \x1B[2J"),
         QStringLiteral("t \\u{1b}]0;owned\\u{07} \\u{1b}[2J")},
        {"CR and NUL", QStringLiteral("a\rb") + nul + u'c', QStringLiteral("a\\rb\\u{00}c")},
        {"tab, DEL and C1", QStringLiteral("a\tb\x7F\u0085\u009B"),
         QStringLiteral("a\\tb\\u{7f}\\u{85}\\u{9b}")},
        {"line and paragraph separators", QStringLiteral("a\u2028b\u2029c"),
         QStringLiteral("a\\u{2028}b\\u{2029}c")},
        {"text kept", QStringLiteral("漢字 \U0001F468\u200D\U0001F469 é \\n"),
         QStringLiteral("漢字 \U0001F468\u200D\U0001F469 é \\n")},
    };
    for (const auto& row : rows)
        PurrlotLog::note(QStringLiteral("focus '") + row.message + u'\'');

    // Looks at the raw file, where a newline is allowed because it ends each line. The line count
    // checked below then shows that no message brought in one of its own.
    for (const QChar c : QString::fromUtf8(home.read(log()))) {
        const char16_t u = c.unicode();
        EXPECT_FALSE((u < 0x20 && u != u'\n') || (u >= 0x7F && u <= 0x9F) || u == 0x2028 ||
                     u == 0x2029)
            << int(u);
    }
    const QStringList written = lines();
    ASSERT_EQ(written.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_TRUE(written[int(i)].endsWith(QStringLiteral("  focus '") + rows[i].written + u'\''))
            << written[int(i)].toStdString();
    }
}

// A symbolic link is never followed and a hard link is refused: the file behind either keeps
// its bytes.
TEST_F(PurrlotLogTest, NeverWritesThroughALinkPlantedAtTheLogPath)
{
    switchOn();
    // symlink and link take the same arguments, the existing file first and the new name second,
    // so one pointer type serves both rows.
    const struct {
        const char* kind;
        int (*plant)(const char* target, const char* at);
    } rows[] = {{"symbolic link", ::symlink}, {"hard link", ::link}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        QFile::remove(log()); // the link the row before planted
        const QString target = home.write(QStringLiteral("victim"), "precious");
        // Without a link in place the target would keep its bytes whatever note() did, and the row
        // would prove nothing.
        ASSERT_EQ(
            row.plant(QFile::encodeName(target).constData(), QFile::encodeName(log()).constData()),
            0);
        PurrlotLog::note(QStringLiteral("attack"));
        EXPECT_EQ(home.read(target), QByteArray("precious"));
    }
}

TEST_F(PurrlotLogTest, AMarkerThatIsALinkDoesNotCount)
{
    // The link leads to a file that exists, so a check that followed links would take the marker
    // as present.
    const QString elsewhere = home.write(QStringLiteral("elsewhere"), "");
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(marker()).constData()),
              0);
    PurrlotLog::note(QStringLiteral("x"));
    EXPECT_FALSE(home.exists(log()));
}

TEST_F(PurrlotLogTest, AFullLogIsMovedAsideOnceAndBegunAfresh)
{
    switchOn();
    // Someone else's file behind a link where the previous log goes: the move replaces the
    // link, never what it points at.
    const QString victim = home.write(QStringLiteral("elsewhere/theirs"), "theirs");
    ASSERT_TRUE(QFile::link(victim, home.path() + QStringLiteral("/purrlot.log.1")));
    constexpr qint64 cap = 2000;
    PurrlotLog::testing::setMaxSize(cap);
    // With an eight-character time a line is 31 bytes, so 100 lines make 3100: more than one cap
    // of 2000 but less than two, which calls for a single move. Numbers are padded to three digits
    // so that the last three characters can be read back below.
    for (int i = 0; i < 100; ++i)
        PurrlotLog::note(QStringLiteral("store file: line %1").arg(i, 3, 10, QChar(u'0')));
    // TearDown resets only the folder, so the cap is undone here, ahead of the assertions that
    // could leave the test early.
    PurrlotLog::testing::setMaxSize(0);

    const QString previous = home.path() + QStringLiteral("/purrlot.log.1");
    EXPECT_FALSE(QFileInfo(previous).isSymLink());
    EXPECT_EQ(home.read(victim), "theirs");
    EXPECT_LE(QFileInfo(log()).size(), cap);
    EXPECT_LE(QFileInfo(previous).size(), cap);
    EXPECT_GT(QFileInfo(previous).size(), cap / 2) << "one file's worth kept";

    // The newest line is last, and the kept file ends where the new one begins.
    const QStringList now = lines();
    ASSERT_FALSE(now.isEmpty());
    EXPECT_TRUE(now.constLast().endsWith(QStringLiteral("line 099")));
    QString before = QString::fromUtf8(home.read(previous));
    before.chop(1);
    const QString lastKept = before.split(u'\n').constLast();
    const int next = lastKept.right(3).toInt() + 1;
    EXPECT_TRUE(now.constFirst().endsWith(QStringLiteral("line %1").arg(next, 3, 10, QChar(u'0'))))
        << lastKept.toStdString() << " then " << now.constFirst().toStdString();
    // The moved file must stay as private as the one begun after it.
    for (const QString& path : {log(), previous}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}
