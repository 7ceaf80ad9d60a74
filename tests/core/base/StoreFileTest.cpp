#include "core/base/StoreFile.h"

#include "core/base/PurrlotLog.h"
#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QScopeGuard>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace purrlot;

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(StoreFile, WritesAtomicallyIntoANewFolderAsPrivateFiles)
{
    test::TempHome home;
    const QString file = home.paths().storeFile(QStringLiteral("x.json"));
    ASSERT_TRUE(StoreFile::writeAtomically(file, "[1]"));
    EXPECT_EQ(home.read(file), QByteArray("[1]"));
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(modeOf(home.paths().appSupport), 0700u);
}

TEST(StoreFile, ReplacingAReadableFileMakesItPrivate)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".local/share/Purrlot/x.json"), "old");
    ::chmod(QFile::encodeName(file).constData(), 0644);
    ASSERT_TRUE(StoreFile::writeAtomically(file, "new"));
    EXPECT_EQ(home.read(file), QByteArray("new"));
    EXPECT_EQ(modeOf(file), 0600u);
}

TEST(StoreFile, AFileWhereTheFolderShouldBeFailsTheWrite)
{
    test::TempHome home;
    home.write(QStringLiteral(".local/share/Purrlot"), "in the way");
    EXPECT_FALSE(StoreFile::writeAtomically(home.paths().storeFile(QStringLiteral("x.json")), "1"));
}

TEST(StoreFile, ReadsOnlyRegularFiles)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral("a.json"), "{}");
    EXPECT_EQ(StoreFile::read(file), std::optional<QByteArray>("{}"));
    EXPECT_EQ(StoreFile::read(home.path() + QStringLiteral("/missing.json")), std::nullopt);
    EXPECT_EQ(StoreFile::read(home.path()), std::nullopt); // a folder
    EXPECT_EQ(StoreFile::read(file, 2), std::optional<QByteArray>("{}"));
    EXPECT_EQ(StoreFile::read(file, 1), std::nullopt); // larger than the caller allows

    const QByteArray fifo = QFile::encodeName(home.path() + QStringLiteral("/fifo.json"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    EXPECT_EQ(StoreFile::read(QFile::decodeName(fifo)), std::nullopt); // would block if opened
}

TEST(StoreFile, EncodesCompactlyWithEscapedSlashes)
{
    const QJsonObject object{{QStringLiteral("a/b"), QStringLiteral("/Users/me")}};
    EXPECT_EQ(StoreFile::encode(QJsonDocument(object)), QByteArray(R"({"a\/b":"\/Users\/me"})"));
    // Our readers take both spellings back.
    EXPECT_EQ(QJsonDocument::fromJson(R"({"a\/b":"\/x"})").object().value(QStringLiteral("a/b")),
              QJsonValue(QStringLiteral("/x")));
}

TEST(StoreFile, IntegersAreWholeNumbersIn64Bits)
{
    const QJsonArray values =
        QJsonDocument::fromJson("[0, 7, -3, 1.5, 1e30, \"4\", true, 9007199254740993, 2e3]")
            .array();
    EXPECT_EQ(StoreFile::integer(values[0]), std::optional<qint64>(0));
    EXPECT_EQ(StoreFile::integer(values[1]), std::optional<qint64>(7));
    EXPECT_EQ(StoreFile::integer(values[2]), std::optional<qint64>(-3));
    EXPECT_EQ(StoreFile::integer(values[3]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[4]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[5]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[6]), std::nullopt);
    EXPECT_EQ(StoreFile::integer(values[7]), std::optional<qint64>(9007199254740993));
    EXPECT_EQ(StoreFile::integer(values[8]), std::optional<qint64>(2000));
}

TEST(StoreFile, DatesAreFiniteNumbers)
{
    const QJsonArray values = QJsonDocument::fromJson("[12.25, \"12\", null]").array();
    EXPECT_EQ(StoreFile::date(values[0]), std::optional<Date>(Date{12.25}));
    EXPECT_EQ(StoreFile::date(values[1]), std::nullopt);
    EXPECT_EQ(StoreFile::date(values[2]), std::nullopt);
    EXPECT_EQ(StoreFile::toJson(Date{3.5}), QJsonValue(3.5));
}

namespace {

// The debug log switched on in a folder of the test's own, so refusals can be counted.
class StoreFileWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PurrlotLog::testing::setFolder(logs.path());
        logs.write(QStringLiteral("purrlot.debug"), "");
    }
    void TearDown() override { PurrlotLog::testing::setFolder(QString()); }

    qsizetype logLines() const
    {
        return logs.read(logs.path() + QStringLiteral("/purrlot.log")).count('\n');
    }
    // The names in our folder other than the ones a test put there: leftovers of a failed write.
    QStringList entries() const
    {
        return QDir(home.paths().appSupport)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    test::TempHome home;
    test::TempHome logs;
    const QByteArray old =
        R"({"sessions":[{"id":"0f8e6c2a-1b2c-4d5e-8f90-123456789abc","title":"abc"}]})";
};

using test::FileSizeLimit;

} // namespace

TEST_F(StoreFileWriteTest, AFailedWriteLeavesTheOldFileWhole)
{
    const QString file = home.paths().storeFile(QStringLiteral("sessions.json"));
    ASSERT_TRUE(StoreFile::writeAtomically(file, old));
    ASSERT_EQ(old.size(), 74);
    const QByteArray next = QByteArray(300, 'x');
    // No room at all, then room for part of the new bytes.
    for (const rlim_t room : {rlim_t(0), rlim_t(16), rlim_t(old.size())}) {
        bool written = true;
        {
            const FileSizeLimit limit(room);
            ASSERT_TRUE(limit.isSet());
            written = StoreFile::writeAtomically(file, next);
        }
        EXPECT_FALSE(written) << room;
        EXPECT_EQ(home.read(file), old) << room;
        EXPECT_EQ(entries(), QStringList{QStringLiteral("sessions.json")}) << room;
    }
    // Room again: the write goes through.
    EXPECT_TRUE(StoreFile::writeAtomically(file, next));
    EXPECT_EQ(home.read(file), next);
}

TEST_F(StoreFileWriteTest, AFullDiskLeavesTheOldFileWhole)
{
    // A 1 MiB tmpfs as our folder, in a mount namespace of a child process of its own.
    const QString folder = home.paths().appSupport;
    const QString file = home.paths().storeFile(QStringLiteral("sessions.json"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        constexpr int cannotMount = 77;
        if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                    "size=1m,mode=0700") != 0)
            ::_exit(cannotMount);
        if (!StoreFile::writeAtomically(file, old))
            ::_exit(1);
        // Fill the disk.
        QFile filler(folder + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            ::_exit(2);
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        const bool written = StoreFile::writeAtomically(file, QByteArray(300, 'x'));
        QFile in(file);
        const QByteArray now = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        ::_exit(written ? 3 : now != old ? 4 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "needs root and a private mount namespace for a small tmpfs";
    // 3: the write reported success; 4: the old file was not left whole.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(StoreFileWriteTest, NeverWritesThroughALinkNorIntoAFolderNotOurs)
{
    const QString outside = home.write(QStringLiteral(".claude/settings.json"), "theirs");
    const QString outsideFolder = home.path() + QStringLiteral("/.claude");
    const QString folder = home.paths().appSupport;
    const QString file = home.paths().storeFile(QStringLiteral("sessions.json"));
    const QString missing = home.path() + QStringLiteral("/.claude/created.json");
    const auto plainFolder = [&] {
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    };

    struct Case {
        const char* name;
        std::function<bool()> plant; // false: the machine cannot plant it
    };
    const Case cases[] = {
        {"a link at the file to a file outside",
         [&] {
             plainFolder();
             return QFile::link(outside, file);
         }},
        {"a dangling link at the file",
         [&] {
             plainFolder();
             return QFile::link(missing, file);
         }},
        {"our folder as a link to another folder",
         [&] {
             QDir().mkpath(home.path() + QStringLiteral("/.local/share"));
             return QFile::link(outsideFolder, folder);
         }},
        {"our folder writable by others",
         [&] {
             plainFolder();
             return ::chmod(QFile::encodeName(folder).constData(), 0777) == 0;
         }},
        {"our folder writable by the group",
         [&] {
             plainFolder();
             return ::chmod(QFile::encodeName(folder).constData(), 0770) == 0;
         }},
        {"our folder owned by someone else (root only)",
         [&] {
             plainFolder();
             return ::geteuid() == 0 &&
                    ::chown(QFile::encodeName(folder).constData(), 12345, 12345) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.plant()) {
            std::cout << "skipped: " << c.name << '\n';
        } else {
            const qsizetype before = logLines();
            EXPECT_FALSE(StoreFile::writeAtomically(file, old));
            EXPECT_EQ(home.read(outside), QByteArray("theirs"));
            EXPECT_FALSE(QFileInfo::exists(missing));
            EXPECT_EQ(QDir(outsideFolder)
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                     QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("settings.json")});
            EXPECT_EQ(logLines(), before + 1);
        }
        QFile::remove(file);
        QFile::remove(folder); // a link
        QDir(folder).removeRecursively();
        // What a failed case left for the next one.
        QFile::remove(missing);
        home.write(QStringLiteral(".claude/settings.json"), "theirs");
    }
}

TEST_F(StoreFileWriteTest, NeverReplacesADeviceThroughALink)
{
    // A device node of our own (the null device's numbers) in the temporary home.
    const QString device = home.path() + QStringLiteral("/null");
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "needs root to make a device node";
    const QString file = home.paths().storeFile(QStringLiteral("pins.json"));
    ASSERT_TRUE(StoreFile::writeAtomically(file, "{}"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::link(device, file));
    EXPECT_FALSE(StoreFile::writeAtomically(file, old));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(device).constData(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(logLines(), 1);
}

TEST_F(StoreFileWriteTest, ARefusedStoreIsTriedAgainAfterGrowingPausesAndLoggedOnce)
{
    double now = 1000;
    StoreFile::testing::setPacingClock([&now] { return now; });
    const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
    const QString file = home.paths().storeFile(QStringLiteral("host-ids.json"));
    const QString outside = home.write(QStringLiteral("elsewhere/theirs.json"), "theirs");
    QDir().mkpath(home.paths().appSupport);
    ::chmod(QFile::encodeName(home.paths().appSupport).constData(), 0700);
    const auto plant = [&] { return QFile::link(outside, file); };
    // Saved on every refresh, once a second, from `from` for at most `seconds`: the second
    // (counted from the start) at which a save first went through.
    const auto firstWritten = [&](double from, int seconds) -> std::optional<double> {
        for (int i = 0; i < seconds; ++i) {
            now = from + i;
            if (StoreFile::writeWhenDue(file, "{}"))
                return now - 1000;
        }
        return std::nullopt;
    };

    // Refused at 0, then tried at 1, 3 and 7 (pauses of 1, 2 and 4 seconds): the link that is
    // gone at 10 is found gone only at the try due at 15.
    ASSERT_TRUE(plant());
    const qsizetype before = logLines();
    EXPECT_EQ(firstWritten(1000, 10), std::nullopt);
    EXPECT_EQ(logLines(), before + 1) << "the same refusal is logged once";
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(firstWritten(1010, 10), std::optional<double>(15));
    EXPECT_EQ(home.read(outside), "theirs");
    EXPECT_EQ(logLines(), before + 2) << "and that it was written again";

    // Once written, the next refusal is tried and logged at once. The pauses stop growing at
    // five minutes: after an hour of refusals a fix is found within five minutes.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(plant());
    EXPECT_EQ(firstWritten(1016, 3600), std::nullopt);
    EXPECT_EQ(logLines(), before + 3);
    ASSERT_TRUE(QFile::remove(file));
    const std::optional<double> written =
        firstWritten(1016 + 3600, int(StoreFile::longestPause) + 1);
    EXPECT_TRUE(written);
    EXPECT_EQ(home.read(file), "{}");
    EXPECT_EQ(logLines(), before + 4);
}

TEST_F(StoreFileWriteTest, LeftoversOfCutShortWritesAreRemovedOnceAMinuteOld)
{
    const QString folder = home.paths().appSupport;
    ASSERT_TRUE(
        StoreFile::writeAtomically(home.paths().storeFile(QStringLiteral("pins.json")), "{}"));
    const auto age = [](const QString& path, double seconds) {
        const struct timespec then = {::time(nullptr) - time_t(seconds), 0};
        const struct timespec times[2] = {then, then};
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times,
                           AT_SYMLINK_NOFOLLOW) == 0;
    };
    const QString theirs = home.write(QStringLiteral("elsewhere/theirs"), "theirs");
    struct Case {
        QString name;
        double seconds; // how old
        bool removed;
    };
    const Case cases[] = {
        {QStringLiteral(".pins.json.0a1b2c3d4e5f6"), 120, true},
        {QStringLiteral(".names.json.1z2y3x4w5v6u"), 61, true},  // 12 digits, from before padding
        {QStringLiteral(".pins.json.0a1b2c3d4e5f7"), 10, false}, // a write under way, maybe
        {QStringLiteral(".pins.json.swp"), 120, false},          // someone's editor
        {QStringLiteral("pins.json.0a1b2c3d4e5f6"), 120, false}, // not our temporary name
        {QStringLiteral("pins.json"), 120, false},
    };
    for (const Case& c : cases) {
        if (c.name != QStringLiteral("pins.json"))
            home.write(QStringLiteral(".local/share/Purrlot/") + c.name, "half");
        ASSERT_TRUE(age(folder + u'/' + c.name, c.seconds)) << c.name.toStdString();
    }
    // A link of that name is not followed: what it points at stays.
    const QString link = folder + QStringLiteral("/.hidden.json.0a1b2c3d4e5f6");
    ASSERT_TRUE(QFile::link(theirs, link));
    ASSERT_TRUE(age(link, 120));
    ASSERT_TRUE(age(theirs, 120));

    StoreFile::removeLeftovers(folder);
    for (const Case& c : cases)
        EXPECT_EQ(QFileInfo::exists(folder + u'/' + c.name), !c.removed) << c.name.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(home.read(theirs), "theirs");
    EXPECT_EQ(home.read(home.paths().storeFile(QStringLiteral("pins.json"))), "{}");

    // In a folder other programs share, only the named file's leftovers go.
    const QString autostart = home.path() + QStringLiteral("/.config/autostart");
    const QString ours = home.write(QStringLiteral(".config/autostart/.purrlot.desktop.") +
                                        QStringLiteral("0a1b2c3d4e5f6"),
                                    "half");
    const QString other = home.write(QStringLiteral(".config/autostart/.other.desktop.") +
                                         QStringLiteral("0a1b2c3d4e5f6"),
                                     "half");
    ::chmod(QFile::encodeName(autostart).constData(), 0700);
    ASSERT_TRUE(age(ours, 120) && age(other, 120));
    StoreFile::removeLeftovers(autostart, QStringLiteral("purrlot.desktop"));
    EXPECT_FALSE(QFileInfo::exists(ours));
    EXPECT_TRUE(QFileInfo::exists(other));

    // A folder that is a link is left alone.
    const QString linkedFolder = home.path() + QStringLiteral("/linked");
    const QString inside = home.write(QStringLiteral("real/.pins.json.0a1b2c3d4e5f6"), "half");
    ::chmod(QFile::encodeName(home.path() + QStringLiteral("/real")).constData(), 0700);
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/real"), linkedFolder));
    ASSERT_TRUE(age(inside, 120));
    StoreFile::removeLeftovers(linkedFolder);
    EXPECT_TRUE(QFileInfo::exists(inside));
}

// A file at our name that is too large to be ours is not loaded, and the empty store that
// stands for it is not written over it; once a read of it succeeds it may be replaced.
TEST_F(StoreFileWriteTest, AFileThatCouldNotBeReadIsNotWrittenOverUntilItReads)
{
    const QString file = home.write(QStringLiteral(".local/share/Purrlot/x.json"), old);
    // Sparse: larger than any store may be, without using the disk.
    ASSERT_TRUE(QFile::resize(file, StoreFile::maxSize + 1));
    EXPECT_EQ(StoreFile::readObject(file), std::nullopt);
    QString reason;
    EXPECT_FALSE(StoreFile::writeAtomically(file, "{}", StoreFile::Mode::Private, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("not written over"))) << reason.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), StoreFile::maxSize + 1);
    EXPECT_EQ(home.read(file).left(old.size()), old);

    ASSERT_TRUE(QFile::resize(file, old.size()));
    EXPECT_TRUE(StoreFile::readObject(file));
    EXPECT_TRUE(StoreFile::writeAtomically(file, "{}"));
    EXPECT_EQ(home.read(file), QByteArray("{}"));

    // A missing file is no failure: its store starts empty and is written.
    const QString fresh = home.paths().storeFile(QStringLiteral("fresh.json"));
    EXPECT_EQ(StoreFile::readStringSet(fresh), std::nullopt);
    EXPECT_TRUE(StoreFile::writeAtomically(fresh, StoreFile::encodeStringSet({QStringLiteral("a")})));
}

// A full disk: the refusal is told until a write goes through, and the newest change asked for
// gets one more try when the program quits, before its pause is over.
TEST_F(StoreFileWriteTest, AFullDiskIsToldAndTheNewestChangeIsTriedOnceMoreAtQuit)
{
    double now = 1000;
    StoreFile::testing::setPacingClock([&now] { return now; });
    const auto restore = qScopeGuard([] { StoreFile::testing::setPacingClock({}); });
    const QString file = home.paths().storeFile(QStringLiteral("host-ids.json"));
    ASSERT_TRUE(StoreFile::writeWhenDue(file, R"({"a":1})"));
    EXPECT_EQ(StoreFile::unsavedBecause(), std::nullopt);
    {
        test::FileSizeLimit full(4);
        ASSERT_TRUE(full.isSet());
        EXPECT_FALSE(StoreFile::writeWhenDue(file, R"({"a":1,"b":2})"));
        EXPECT_NE(StoreFile::unsavedBecause(), std::nullopt);
        now += 0.5;
        EXPECT_FALSE(StoreFile::writeWhenDue(file, R"({"a":1,"b":2,"c":3})"));
        EXPECT_FALSE(StoreFile::writeRefusedNow());
        EXPECT_NE(StoreFile::unsavedBecause(), std::nullopt);
    }
    EXPECT_EQ(home.read(file), R"({"a":1})");
    EXPECT_TRUE(StoreFile::writeRefusedNow());
    EXPECT_EQ(home.read(file), R"({"a":1,"b":2,"c":3})");
    EXPECT_EQ(StoreFile::unsavedBecause(), std::nullopt);

    // A refusal that is not the disk's (a link at the name) is no full disk.
    const QString outside = home.write(QStringLiteral("elsewhere/theirs.json"), "theirs");
    const QString other = home.paths().storeFile(QStringLiteral("t3-threads.json"));
    ASSERT_TRUE(QFile::link(outside, other));
    EXPECT_FALSE(StoreFile::writeWhenDue(other, "{}"));
    EXPECT_EQ(StoreFile::unsavedBecause(), std::nullopt);
}
