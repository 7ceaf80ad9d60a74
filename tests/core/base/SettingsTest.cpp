#include "core/base/Settings.h"

#include "core/base/PurrlotLog.h"
#include "core/base/StoreFile.h"
#include "support/TempHome.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace purrlot;

namespace {

std::optional<int> positiveInt(const QVariant& stored)
{
    if (!Settings::isNumber(stored) || stored.toDouble() <= 0)
        return std::nullopt;
    return static_cast<int>(stored.toDouble());
}

const Setting<int> columns{"columns", 4, positiveInt};

} // namespace

TEST(Settings, KeepsJsonTypesApart)
{
    test::TempHome home;
    const QString file = home.write(
        QStringLiteral(".config/Purrlot/settings.json"),
        R"({"a.bool": true, "a.int": 604800, "a.double": 2.5, "a.string": "604800", "a.list": [1]})");
    Settings settings(file);
    EXPECT_EQ(settings.boolean(QStringLiteral("a.bool")), std::optional<bool>(true));
    EXPECT_EQ(settings.number(QStringLiteral("a.bool")), std::nullopt);
    EXPECT_EQ(settings.number(QStringLiteral("a.int")), std::optional<double>(604800));
    EXPECT_EQ(settings.number(QStringLiteral("a.double")), std::optional<double>(2.5));
    EXPECT_EQ(settings.number(QStringLiteral("a.string")), std::nullopt);
    EXPECT_EQ(settings.string(QStringLiteral("a.string")), std::optional<QString>("604800"));
    EXPECT_EQ(settings.boolean(QStringLiteral("missing")), std::nullopt);
    EXPECT_FALSE(settings.value(QStringLiteral("missing")).isValid());
    EXPECT_TRUE(settings.contains(QStringLiteral("a.list")));
}

TEST(Settings, AppliesEachKeysDefaultAndReadingRule)
{
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    Settings settings(file);
    EXPECT_EQ(settings.get(columns), 4);
    settings.setValue(QStringLiteral("columns"), 6);
    EXPECT_EQ(settings.get(columns), 6);
    settings.setValue(QStringLiteral("columns"), -2);
    EXPECT_EQ(settings.get(columns), 4);
    settings.setValue(QStringLiteral("columns"), QStringLiteral("6"));
    EXPECT_EQ(settings.get(columns), 4);
}

TEST(Settings, RoundTripsThroughTheFileWithDottedKeys)
{
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    {
        Settings settings(file);
        settings.setValue(QStringLiteral("provider.claude-code.enabled"), false);
        settings.setValue(QStringLiteral("sourceWindow"), 259200.0);
        settings.setValue(QStringLiteral("presence"), QStringLiteral("both"));
        ASSERT_TRUE(settings.sync());
    }
    const QJsonObject saved = QJsonDocument::fromJson(home.read(file)).object();
    EXPECT_EQ(saved.value(QStringLiteral("provider.claude-code.enabled")), QJsonValue(false));
    EXPECT_EQ(saved.value(QStringLiteral("sourceWindow")), QJsonValue(259200.0));
    EXPECT_EQ(saved.value(QStringLiteral("presence")), QJsonValue(QStringLiteral("both")));

    Settings again(file);
    EXPECT_EQ(again.boolean(QStringLiteral("provider.claude-code.enabled")),
              std::optional<bool>(false));
    EXPECT_EQ(again.number(QStringLiteral("sourceWindow")), std::optional<double>(259200));
}

TEST(Settings, TheFileIsTheUsersAloneInAFolderOfTheirsAlone)
{
    auto modeOf = [](const QString& path) {
        struct stat info {};
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777
                                                                        : mode_t(-1);
    };
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    const QString folder = QFileInfo(file).absolutePath();
    {
        // A fresh home: the folder is made for us.
        Settings settings(file);
        settings.set(columns, 6);
        ASSERT_TRUE(settings.sync());
    }
    EXPECT_EQ(modeOf(folder), mode_t(0700));
    EXPECT_EQ(modeOf(file), mode_t(0600));

    // A file an older version left readable by everyone is replaced by a private one.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    {
        Settings settings(file);
        settings.set(columns, 7);
        ASSERT_TRUE(settings.sync());
    }
    EXPECT_EQ(modeOf(file), mode_t(0600));
    EXPECT_EQ(Settings(file).get(columns), 7);
}

TEST(Settings, AnUnreadableFileIsMovedAsideBeforeDefaultsApply)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "{broken");
    {
        Settings settings(file);
        EXPECT_EQ(settings.get(columns), 4);
        settings.setValue(QStringLiteral("columns"), 5);
        ASSERT_TRUE(settings.sync());
    }
    EXPECT_EQ(home.read(file + QStringLiteral(".bad")), QByteArray("{broken"));
    EXPECT_EQ(Settings(file).get(columns), 5);
}

TEST(Settings, AJsonArrayIsNotASettingsFile)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "[1,2]");
    Settings settings(file);
    EXPECT_FALSE(settings.contains(QStringLiteral("0")));
    EXPECT_TRUE(home.exists(file + QStringLiteral(".bad")));
}

TEST(Settings, NeverWritesThroughALinkNorIntoAFolderNotOurs)
{
    struct Case {
        const char* name;
        void (*plant)(const QString& file, const QString& outside, const QString& missing);
    };
    const Case cases[] = {
        {"a link at settings.json to a file outside",
         [](const QString& file, const QString& outside, const QString&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
             ASSERT_TRUE(QFile::link(outside, file));
         }},
        {"a dangling link at settings.json",
         [](const QString& file, const QString&, const QString& missing) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
             ASSERT_TRUE(QFile::link(missing, file));
         }},
        {"the config folder as a link to another folder",
         [](const QString& file, const QString& outside, const QString&) {
             const QString folder = QFileInfo(file).path();
             ASSERT_TRUE(QDir().mkpath(QFileInfo(folder).path()));
             ASSERT_TRUE(QFile::link(QFileInfo(outside).path(), folder));
         }},
        {"the config folder writable by others",
         [](const QString& file, const QString&, const QString&) {
             ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
             ::chmod(QFile::encodeName(QFileInfo(file).path()).constData(), 0777);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const QString file = home.paths().settingsFile();
        const QString outside =
            home.write(QStringLiteral(".claude/settings.json"), R"({"theirs": true})");
        const QString missing = home.path() + QStringLiteral("/.claude/created.json");
        c.plant(file, outside, missing);
        {
            Settings settings(file);
            settings.set(columns, 7);
            settings.setValue(QStringLiteral("other"), 1);
            settings.sync();
        }
        EXPECT_EQ(home.read(outside), QByteArray(R"({"theirs": true})"));
        EXPECT_FALSE(home.exists(missing));
        EXPECT_EQ(
            QDir(QFileInfo(outside).path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("settings.json")});
        // Nor a file of ours in a folder others may write in.
        const QFileInfo folder(QFileInfo(file).path());
        if (!folder.isSymLink()) {
            EXPECT_FALSE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        }
    }
}
// People keep their settings in a dotfiles folder and link them into place: the values are read
// through the link and follow the file as it is edited, but nothing is written through the link
// or moved aside in its place, and the refusal says both.
TEST(Settings, ALinkToTheUsersOwnFileIsReadButNeverWritten)
{
    test::TempHome home;
    const QString file = home.paths().settingsFile();
    const QString kept = home.write(QStringLiteral("dotfiles/purrlot.json"), R"({"columns": 7})");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    ASSERT_TRUE(QFile::link(kept, file));

    Settings settings(file);
    EXPECT_EQ(settings.get(columns), 7);
    EXPECT_TRUE(settings.refusal().contains(QStringLiteral("is a link")))
        << settings.refusal().toStdString();
    EXPECT_TRUE(settings.refusal().contains(QStringLiteral("settings are read")));

    settings.set(columns, 3);
    EXPECT_FALSE(settings.sync());
    EXPECT_EQ(settings.get(columns), 3) << "the change holds while the program runs";
    EXPECT_EQ(home.read(kept), QByteArray(R"({"columns": 7})"));
    EXPECT_TRUE(QFileInfo(file).isSymLink());

    // An edit of the linked file is read again, under the change not saved.
    home.write(QStringLiteral("dotfiles/purrlot.json"), R"({"columns": 9, "other": 2})");
    settings.reload();
    EXPECT_EQ(settings.value(QStringLiteral("other")).toInt(), 2);

    // A linked file that is not a settings file stays where it is, and so does the link.
    test::TempHome bad;
    const QString badFile = bad.paths().settingsFile();
    const QString badKept = bad.write(QStringLiteral("dotfiles/purrlot.json"), "[1, 2]");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(badFile).path()));
    ASSERT_TRUE(QFile::link(badKept, badFile));
    Settings badSettings(badFile);
    EXPECT_EQ(badSettings.get(columns), 4);
    EXPECT_TRUE(QFileInfo(badFile).isSymLink());
    EXPECT_FALSE(bad.exists(badFile + QStringLiteral(".bad")));
    EXPECT_EQ(bad.read(badKept), QByteArray("[1, 2]"));
    EXPECT_FALSE(badSettings.refusal().isEmpty());

    // Another user's file at the end of a link is not read: its values would be theirs.
    if (::geteuid() == 0) {
        test::TempHome theirs;
        const QString theirFile = theirs.paths().settingsFile();
        const QString planted =
            theirs.write(QStringLiteral("other/settings.json"), R"({"columns": 8})");
        ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), 65534, 65534), 0);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(theirFile).path()));
        ASSERT_TRUE(QFile::link(planted, theirFile));
        Settings theirSettings(theirFile);
        EXPECT_EQ(theirSettings.get(columns), 4);
        EXPECT_TRUE(theirSettings.refusal().contains(QStringLiteral("another user's")));
    }
}

namespace {

using namespace std::chrono_literals;

// Builds the settings on another thread and reads the columns' value; nothing when that did not
// finish within the limit. A reader stuck on a FIFO is then let go by a writer that opens and
// closes it, so the test itself ends.
std::optional<int> columnsWithin(std::chrono::milliseconds limit, const QString& file)
{
    auto reading = std::async(std::launch::async, [file] { return Settings(file).get(columns); });
    if (reading.wait_for(limit) == std::future_status::ready)
        return reading.get();
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
    reading.wait();
    return std::nullopt;
}

mode_t typeOf(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

} // namespace

// What is at the settings' path but is no settings file of ours: read as the defaults at once,
// kept aside whole, and the next save goes to a fresh file.
TEST(Settings, WhatIsNoSettingsFileIsReadAsDefaultsAtOnceAndKeptAside)
{
    struct Row {
        const char* name;
        std::function<void(const QString& file)> plant;
        mode_t keptAs;
    };
    const Row rows[] = {
        {"a FIFO, which would block the open",
         [](const QString& file) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         S_IFIFO},
        {"a file past the stores' size cap, even one JSON object",
         [](const QString& file) {
             QFile out(file);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly));
             const QByteArray head = R"({"columns": 6, "pad": ")";
             const QByteArray pad(StoreFile::maxSize - head.size(), 'x');
             ASSERT_EQ(out.write(head + pad + "\"}"), StoreFile::maxSize + 2);
         },
         S_IFREG},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::TempHome home;
        const QString file = home.paths().settingsFile();
        QDir().mkpath(QFileInfo(file).absolutePath());
        row.plant(file);
        if (HasFatalFailure())
            return;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(columnsWithin(5s, file), std::optional<int>(4));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(typeOf(file + QStringLiteral(".bad")), row.keptAs);
        // Still there, it would block the next read as well.
        if (typeOf(file) == S_IFIFO)
            continue;

        Settings settings(file);
        settings.set(columns, 7);
        EXPECT_EQ(typeOf(file), mode_t(S_IFREG));
        EXPECT_EQ(Settings(file).get(columns), 7);
    }
}

// A lock file beside the settings that another process (here on another machine) left: a save
// neither waits for it to grow stale nor removes it.
TEST(Settings, AForeignLockBesideTheFileIsNotWaitedOn)
{
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "{}");
    const QByteArray lock = "4242\nsomeone\nanother-machine\n";
    home.write(QStringLiteral(".config/Purrlot/settings.json.lock"), lock);

    QElapsedTimer clock;
    clock.start();
    {
        Settings settings(file);
        settings.set(columns, 6);
    }
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_EQ(Settings(file).get(columns), 6);
    EXPECT_EQ(home.read(file + QStringLiteral(".lock")), lock);
}

// Every bad file is kept under a name of its own; whatever holds a name already stays as it is.
TEST(Settings, EveryBadCopyIsKeptUnderItsOwnNumber)
{
    test::TempHome home;
    const QString relative = QStringLiteral(".config/Purrlot/settings.json");
    const QString file = home.write(relative, "{first");
    Settings(file).set(columns, 5);
    home.write(relative, "{second");
    Settings(file).set(columns, 5);
    EXPECT_EQ(home.read(file + QStringLiteral(".bad")), QByteArray("{first"));
    EXPECT_EQ(home.read(file + QStringLiteral(".bad.1")), QByteArray("{second"));

    // A folder at the first free name is passed over, and left alone.
    ASSERT_TRUE(QDir().mkpath(file + QStringLiteral(".bad.2")));
    home.write(QStringLiteral(".config/Purrlot/settings.json.bad.2/inside"), "mine");
    home.write(relative, "{third");
    Settings(file).set(columns, 6);
    EXPECT_EQ(home.read(file + QStringLiteral(".bad.3")), QByteArray("{third"));
    EXPECT_EQ(home.read(file + QStringLiteral(".bad.2/inside")), QByteArray("mine"));
    EXPECT_EQ(home.read(file + QStringLiteral(".bad")), QByteArray("{first"));
    EXPECT_EQ(Settings(file).get(columns), 6);
}

// A bad file that cannot be moved aside (its folder refuses renames while the settings are read)
// is never written over for the rest of the run, even once the folder takes writes again: the
// save is refused with one log line and the program goes on with the defaults.
TEST(Settings, ABadFileThatCannotBeMovedAsideIsNeverOverwritten)
{
    using namespace std::chrono_literals;
    test::TempHome home;
    const QString file = home.write(QStringLiteral(".config/Purrlot/settings.json"), "{broken");
    const QByteArray folder = QFile::encodeName(QFileInfo(file).absolutePath());
    const bool root = ::geteuid() == 0;
    home.write(QStringLiteral("purrlot.debug"), "");
    PurrlotLog::testing::setFolder(home.path());

    // In a child: as root only a read-only mount stops a rename, and that takes a mount
    // namespace of its own; anyone else is stopped by the folder's mode.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int code = 0;
        if (root) {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                        nullptr) != 0)
                ::_exit(77);
        } else {
            ::chmod(folder.constData(), 0500);
        }
        Settings settings(file);
        if (root)
            ::umount(folder.constData());
        else
            ::chmod(folder.constData(), 0700);
        if (settings.get(columns) != 4)
            code |= 1;
        settings.set(columns, 5);
        settings.set(columns, 6);
        if (settings.sync())
            code |= 2;
        ::_exit(code);
    }
    int status = 0;
    QElapsedTimer clock;
    clock.start();
    while (::waitpid(child, &status, WNOHANG) == 0 && clock.elapsed() < 20000)
        std::this_thread::sleep_for(10ms);
    if (clock.elapsed() >= 20000) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    PurrlotLog::testing::setFolder(QString());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no mount namespace of our own here, so no way to stop a rename as root";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: not the defaults, 2: a save was reported";
    EXPECT_EQ(home.read(file), QByteArray("{broken"));
    EXPECT_FALSE(home.exists(file + QStringLiteral(".bad")));
    const QList<QByteArray> lines =
        home.read(home.path() + QStringLiteral("/purrlot.log")).split('\n');
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QByteArray& line) { return line.contains("settings"); }),
              1)
        << home.read(home.path() + QStringLiteral("/purrlot.log")).toStdString();
}
