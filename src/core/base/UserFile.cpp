#include "core/base/UserFile.h"

#include "core/base/Descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace purrlot::UserFile {

namespace {

// As many links in a row as the kernel follows before it gives up with ELOOP.
constexpr int maxLinks = 40;

QString lastError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What sits at a name that is not a regular file, in the user's words.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

// The file the path ends at once the links at its last name are followed (the folders on the
// way are the kernel's to follow). Nothing and the reason when the chain cannot be read.
std::optional<QString> followLinks(const QString& path, QString& reason)
{
    QString target = QFileInfo(path).absoluteFilePath();
    for (int hops = 0;; ++hops) {
        const QByteArray native = QFile::encodeName(target);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return target; // a new file, or a folder on the way the write will report
            reason = QStringLiteral("cannot look at %1: %2").arg(path, lastError());
            return std::nullopt;
        }
        if (!S_ISLNK(st.st_mode))
            return target;
        if (hops == maxLinks) {
            reason = QStringLiteral("%1: too many levels of links").arg(path);
            return std::nullopt;
        }
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(native.constData(), link.data(), size_t(link.size()));
        if (length < 0 || length >= link.size()) {
            reason = QStringLiteral("cannot read the link %1: %2").arg(target, lastError());
            return std::nullopt;
        }
        link.truncate(length);
        const QString to = QFile::decodeName(link);
        // Not cleaned: ".." after a linked folder means what the kernel makes of it.
        target = QDir::isAbsolutePath(to) ? to : QFileInfo(target).path() + u'/' + to;
    }
}

// The folder, made when missing (as the user's umask has it), and opened.
int openFolder(const QString& folder, QString& reason)
{
    const QByteArray native = QFile::encodeName(folder);
    int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && QDir().mkpath(folder))
        fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        reason = QStringLiteral("cannot open the folder %1: %2").arg(folder, lastError());
    return fd;
}

// A fresh name beside the file. 0666 before the umask: the mode any new file of the user gets.
int createTemporary(int folder, const QByteArray& name, QByteArray& temporary)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary =
            '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(folder, temporary.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

std::optional<QString> write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return QStringLiteral("no file was named");
    QString reason;
    const std::optional<QString> target = followLinks(path, reason);
    if (!target)
        return reason;
    const QFileInfo info(*target);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (name.isEmpty() || name == "." || name == "..")
        return QStringLiteral("%1 names no file").arg(path);
    const Descriptor folder(openFolder(info.path(), reason));
    if (folder.get() < 0)
        return reason;

    // Looked at, never opened: opening a FIFO to write would wait for a reader.
    struct stat old {};
    bool replaces = false;
    if (::fstatat(folder.get(), name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
            return QStringLiteral("%1 is %2, not a file").arg(path, kindOf(old.st_mode));
        replaces = S_ISREG(old.st_mode);
    } else if (errno != ENOENT) {
        return QStringLiteral("cannot look at %1: %2").arg(path, lastError());
    }

    QByteArray temporary;
    Descriptor file(createTemporary(folder.get(), name, temporary));
    if (file.get() < 0)
        return QStringLiteral("cannot create a file in %1: %2").arg(info.path(), lastError());
    // A file the user replaces keeps who may read it: a private file stays private. Set before
    // any byte is written; the owner first, since a change of owner may clear mode bits.
    if (replaces) {
        if (::fchown(file.get(), old.st_uid, old.st_gid) != 0)
            (void)::fchown(file.get(), uid_t(-1), old.st_gid); // the group, where we may
        if (::fchmod(file.get(), old.st_mode & 0777) != 0) {
            const QString error = lastError();
            ::unlinkat(folder.get(), temporary.constData(), 0);
            return QStringLiteral("cannot write %1: %2").arg(path, error);
        }
    }
    // Only a file whose every byte reached the disk replaces the old one: a full disk shows at
    // write, at fsync or at close, and the old file must then stay whole.
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0 || !file.close() ||
        ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) {
        const QString error = lastError();
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return QStringLiteral("cannot write %1: %2").arg(path, error);
    }
    ::fsync(folder.get());
    return std::nullopt;
}

} // namespace purrlot::UserFile
