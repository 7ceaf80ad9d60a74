// The writer for files the user chose: it writes where the user pointed, through the user's
// links and into shared folders, and refuses only what is not a file.
#include "core/base/UserFile.h"

#include "support/FileSizeLimit.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace purrlot;

namespace {

// Follows links, so a link's path gives the mode of the file behind it. The mask keeps the setuid,
// setgid and sticky bits. A file that is missing gives 0, which no test here expects.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

// chmod is not cut down by the umask, so folders get exactly the mode named, such as 2775.
bool setMode(const QString& path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

// Hidden shows leftover dot files, and System shows entries such as FIFOs, which a plain listing
// would leave out.
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The umask for the length of a test.
class Umask {
public:
    // umask() sets the new mask and returns the old one, which the destructor puts back. The mask
    // belongs to the whole process, so it must not outlast the test.
    explicit Umask(mode_t mask) : m_before(::umask(mask)) {}
    ~Umask() { ::umask(m_before); }

private:
    mode_t m_before;
};

using test::FileSizeLimit;

} // namespace

TEST(UserFile, WritesWhereTheUserPointed)
{
    // Set before any file is planted: a new file gets 0666 without 022, which is 0644, and a
    // replaced file keeps its mode, so all cases can expect 0644.
    const Umask umask(022);
    struct Case {
        const char* name;
        // Prepares the home and answers the path to write and the file that must then hold
        // the bytes (the same but for a link).
        std::function<std::pair<QString, QString>(test::TempHome&)> plant;
    };
    const Case cases[] = {
        {"a new file in a folder of the user's",
         [](test::TempHome& h) {
             QDir().mkpath(h.path() + QStringLiteral("/Documents"));
             const QString file = h.path() + QStringLiteral("/Documents/report.txt");
             return std::pair{file, file};
         }},
        {"a folder that does not exist yet",
         [](test::TempHome& h) {
             // Nothing is made beforehand; the write has to create both folders.
             const QString file = h.path() + QStringLiteral("/new/folder/report.txt");
             return std::pair{file, file};
         }},
        {"a linked folder (Documents on another disk)",
         [](test::TempHome& h) {
             QDir().mkpath(h.path() + QStringLiteral("/disk/Documents"));
             // The first argument is what the link points to, the second is the link itself.
             QFile::link(h.path() + QStringLiteral("/disk/Documents"),
                         h.path() + QStringLiteral("/Documents"));
             return std::pair{h.path() + QStringLiteral("/Documents/report.txt"),
                              h.path() + QStringLiteral("/disk/Documents/report.txt")};
         }},
        {"a relative link to a folder",
         [](test::TempHome& h) {
             QDir().mkpath(h.path() + QStringLiteral("/disk/Documents"));
             // A relative target is resolved from the folder that holds the link, here the home,
             // not from the working directory.
             QFile::link(QStringLiteral("disk/Documents"),
                         h.path() + QStringLiteral("/Documents"));
             return std::pair{h.path() + QStringLiteral("/Documents/report.txt"),
                              h.path() + QStringLiteral("/disk/Documents/report.txt")};
         }},
        {"a team folder the group may write in (2775)",
         [](test::TempHome& h) {
             const QString folder = h.path() + QStringLiteral("/team");
             QDir().mkpath(folder);
             // Group write and setgid are ordinary for a shared folder and must not lead to a
             // refusal.
             setMode(folder, 02775);
             return std::pair{folder + QStringLiteral("/report.txt"),
                              folder + QStringLiteral("/report.txt")};
         }},
        {"a sticky folder everyone may write in, as /tmp (1777)",
         [](test::TempHome& h) {
             const QString folder = h.path() + QStringLiteral("/tmp");
             QDir().mkpath(folder);
             // Anyone may create files here, and the sticky bit limits who may remove or rename
             // them; the user's own report still has to be written.
             setMode(folder, 01777);
             return std::pair{folder + QStringLiteral("/report.txt"),
                              folder + QStringLiteral("/report.txt")};
         }},
        {"an existing file, replaced",
         [](test::TempHome& h) {
             const QString file = h.write(QStringLiteral("report.txt"), "an older report");
             return std::pair{file, file};
         }},
        {"an existing link to a file: the linked file is replaced",
         [](test::TempHome& h) {
             const QString target = h.write(QStringLiteral("elsewhere/report.txt"), "older");
             QFile::link(target, h.path() + QStringLiteral("/report.txt"));
             // Path and holder differ here: the write is given the link, and the bytes must arrive
             // in the target.
             return std::pair{h.path() + QStringLiteral("/report.txt"), target};
         }},
        {"a link to a link to a file",
         [](test::TempHome& h) {
             const QString target = h.write(QStringLiteral("elsewhere/report.txt"), "older");
             QFile::link(target, h.path() + QStringLiteral("/middle.txt"));
             // Two steps, the first of them relative, so resolving a single link would stop at
             // middle.txt, which is itself a link.
             QFile::link(QStringLiteral("middle.txt"), h.path() + QStringLiteral("/report.txt"));
             return std::pair{h.path() + QStringLiteral("/report.txt"), target};
         }},
        {"a link to a file not there yet",
         [](test::TempHome& h) {
             QDir().mkpath(h.path() + QStringLiteral("/elsewhere"));
             const QString target = h.path() + QStringLiteral("/elsewhere/report.txt");
             // The link dangles until the write creates its target; the folder for it already
             // exists.
             QFile::link(target, h.path() + QStringLiteral("/report.txt"));
             return std::pair{h.path() + QStringLiteral("/report.txt"), target};
         }},
    };
    const QByteArray bytes = "the report\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        const auto [path, holder] = c.plant(home);
        const QFileInfo before(path);
        // An empty optional means success; otherwise it holds the reason as text.
        EXPECT_EQ(UserFile::write(path, bytes), std::nullopt);
        // Read from the holder, since reading through the path would also succeed if the link had
        // been replaced by a plain file.
        EXPECT_EQ(home.read(holder), bytes);
        EXPECT_EQ(modeOf(holder), 0644u) << "the mode the umask gives a new file";
        if (before.isSymLink()) {
            EXPECT_TRUE(QFileInfo(path).isSymLink()) << "the user's link stays a link";
        }
        // The holder's folder is searched, because that is where the replacement takes place. The
        // filter matches part of a name, and report.txt itself does not contain ".report.txt."
        // with its outer dots.
        EXPECT_EQ(namesIn(QFileInfo(holder).path()).filter(QStringLiteral(".report.txt.")),
                  QStringList())
            << "no temporary file is left";
    }
}

TEST(UserFile, ANewFileTakesTheUmasksModeAndAReplacedFileKeepsItsOwn)
{
    test::TempHome home;
    // Each mode is 0666 without the mask's bits: 002 gives 0664, 077 gives 0600, 022 gives 0644.
    for (const auto& [mask, mode] : {std::pair{mode_t(002), mode_t(0664)},
                                     std::pair{mode_t(077), mode_t(0600)},
                                     std::pair{mode_t(022), mode_t(0644)}}) {
        const Umask umask(mask);
        // The mask is put in octal, giving new-2, new-77 and new-22, so every round writes a file
        // that did not exist.
        const QString file = home.path() + QStringLiteral("/new-%1.png").arg(mask, 0, 8);
        ASSERT_EQ(UserFile::write(file, "png"), std::nullopt);
        EXPECT_EQ(modeOf(file), mode) << std::oct << mask;
    }

    const Umask umask(022);
    // Applying the umask afresh would turn each of these into 0644: 0600 would be opened to others
    // and 0664 would lose the group's write right. 0444 lets not even its owner write, yet the
    // file is replaced and stays 0444.
    for (const mode_t kept : {mode_t(0600), mode_t(0640), mode_t(0664), mode_t(0444)}) {
        const QString file = home.write(QStringLiteral("kept.txt"), "an older report");
        ASSERT_TRUE(setMode(file, kept));
        ASSERT_EQ(UserFile::write(file, "the report"), std::nullopt);
        EXPECT_EQ(home.read(file), QByteArray("the report"));
        EXPECT_EQ(modeOf(file), kept) << std::oct << kept;
    }
    // Through a link, the linked file's mode is the one kept; the link stays a link.
    const QString target = home.write(QStringLiteral("elsewhere/private.txt"), "older");
    // 0600 differs from the 0644 a new file would get, so a mode that was not carried over shows.
    ASSERT_TRUE(setMode(target, 0600));
    const QString link = home.path() + QStringLiteral("/private.txt");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(UserFile::write(link, "the report"), std::nullopt);
    EXPECT_EQ(modeOf(target), 0600u);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

TEST(UserFile, OnlyWhatIsNotAFileIsRefusedAndSaysWhat)
{
    test::TempHome home;
    const QString folder = home.path() + QStringLiteral("/out");
    // This makes a folder whose name looks like a file's.
    QDir().mkpath(folder + QStringLiteral("/a folder.txt"));
    struct Case {
        QString path;
        QString says;
    };
    // A folder, a device, an empty path, and a path that runs through a plain file. The last
    // reason is the system's own error text, so only a part of each message is compared.
    const Case cases[] = {
        {folder + QStringLiteral("/a folder.txt"), QStringLiteral("is a folder")},
        {QStringLiteral("/dev/null"), QStringLiteral("is a device")},
        {QString(), QStringLiteral("no file was named")},
        {home.write(QStringLiteral("plain"), "x") + QStringLiteral("/report.txt"),
         QStringLiteral("Not a directory")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const std::optional<QString> refused = UserFile::write(c.path, "bytes");
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->contains(c.says)) << refused->toStdString();
    }
    // A refusal leaves nothing behind: no temporary file beside the folder, and the plain file
    // below keeps its byte.
    EXPECT_EQ(namesIn(folder), QStringList{QStringLiteral("a folder.txt")});
    EXPECT_EQ(home.read(home.path() + QStringLiteral("/plain")), "x");

    // Root passes over a folder's mode, so the write would succeed and there would be no refusal
    // to check.
    if (::geteuid() != 0) {
        const QString closed = home.path() + QStringLiteral("/closed");
        QDir().mkpath(closed);
        // The folder can be entered and listed, but no file can be created in it.
        setMode(closed, 0555);
        const std::optional<QString> refused =
            UserFile::write(closed + QStringLiteral("/report.txt"), "bytes");
        ASSERT_TRUE(refused);
        EXPECT_TRUE(refused->contains(QStringLiteral("Permission denied")))
            << refused->toStdString();
        setMode(closed, 0755);
    }
}

TEST(UserFile, AFifoAtTheTargetIsRefusedAtOnce)
{
    test::TempHome home;
    const QString fifo = home.path() + QStringLiteral("/sheet.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening the FIFO to write would wait for a reader for ever: the write runs aside, and
    // a reader is offered after a generous wait so that a fault fails the test, not hangs it.
    auto writing = std::async(std::launch::async, [&] { return UserFile::write(fifo, "png"); });
    if (writing.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // A non-blocking open for reading returns at once even without a writer, and its presence
        // releases an open for writing that is stuck.
        const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        ADD_FAILURE() << "the write waited on the FIFO";
        // The reader stays open until the write ends. Without it the test would hang here, and
        // also in the future's destructor, which waits for a task started by std::async.
        writing.wait();
        ::close(reader);
    }
    const std::optional<QString> refused = writing.get();
    ASSERT_TRUE(refused);
    EXPECT_EQ(*refused, fifo + QStringLiteral(" is a FIFO (named pipe), not a file"));
    struct stat st {};
    // lstat looks at the entry itself: it must still be the FIFO, not a file put in its place.
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(namesIn(home.path()), QStringList{QStringLiteral("sheet.png")});
}

TEST(UserFile, AFullDiskKeepsTheOldFileAndSaysSo)
{
    // A file-size limit stands in for the full disk: a tmpfs of a fixed size needs root.
    test::TempHome home;
    const QString file = home.write(QStringLiteral("Documents/report.txt"), "the old report");
    // 64 KiB is more than either limit allows: with 0 not one byte fits, with 4096 the write fails
    // part of the way through.
    const QByteArray next(64 * 1024, 'x');
    for (const rlim_t room : {rlim_t(0), rlim_t(4096)}) {
        std::optional<QString> refused;
        {
            // The limit holds for the whole process, so it ends with this block, before the checks
            // read files or print anything.
            const FileSizeLimit limit(room);
            ASSERT_TRUE(limit.isSet());
            refused = UserFile::write(file, next);
        }
        ASSERT_TRUE(refused) << room;
        // The message names the file the user chose, not a temporary one; the reason after the
        // colon is left open.
        EXPECT_TRUE(refused->startsWith(QStringLiteral("cannot write ") + file + u':'))
            << refused->toStdString();
        EXPECT_EQ(home.read(file), "the old report") << room;
        EXPECT_EQ(namesIn(QFileInfo(file).path()), QStringList{QStringLiteral("report.txt")})
            << "the temporary file is gone";
    }
    // The same bytes to the same path now succeed, so the limit alone caused the refusals, and
    // they left nothing that blocks a later write.
    EXPECT_EQ(UserFile::write(file, next), std::nullopt) << "room again";
    EXPECT_EQ(home.read(file), next);
}
