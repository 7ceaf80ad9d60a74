#include "core/base/PurrlotLog.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QTime>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace purrlot::PurrlotLog {

namespace {

struct Paths {
    QByteArray marker = markerPath;
    QByteArray log = path;
    QByteArray previous = previousPath;
    qint64 maxSize = PurrlotLog::maxSize;
};

QReadWriteLock pathsLock;
Paths& currentPaths()
{
    // Never destroyed: a note may come from an exit() handler, after statics made later than it
    // are gone.
    static Paths& paths = *new Paths;
    return paths;
}

Paths pathsNow()
{
    QReadLocker locker(&pathsLock);
    return currentPaths();
}

// /tmp is shared with every user: the marker counts only when it is our own regular file,
// never a link someone planted.
bool markerIsOurs(const QByteArray& marker)
{
    struct stat st {};
    if (::lstat(marker.constData(), &st) != 0)
        return false;
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

// The locale's time style with seconds and without a time zone.
QString timeOfDay()
{
    // Never destroyed, as currentPaths().
    static const QString& format = *new QString([] {
        QString f = QLocale::system().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
        return f.trimmed();
    }());
    return QLocale::system().toString(QTime::currentTime(), format);
}

// Messages carry other tools' texts (titles, folder names). A line break in one would write a
// forged line, and ESC, BEL, CR or NUL would reach the terminal of whoever tails the log: every
// control, DEL and the line and paragraph separators are written as visible escapes, so one
// call is exactly one line.
QString escaped(const QString& message)
{
    QString out;
    out.reserve(message.size());
    for (const QChar c : message) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F) && u != 0x2028 && u != 0x2029) {
            out.append(c);
            continue;
        }
        switch (u) {
        case u'\n':
            out.append(QStringLiteral("\\n"));
            break;
        case u'\r':
            out.append(QStringLiteral("\\r"));
            break;
        case u'\t':
            out.append(QStringLiteral("\\t"));
            break;
        default:
            out.append(QStringLiteral("\\u{%1}").arg(uint(u), u > 0xFF ? 4 : 2, 16, QChar(u'0')));
            break;
        }
    }
    return out;
}

// One open that creates the file when needed; O_NOFOLLOW refuses a planted link, and the
// checks on the open file refuse someone else's file or a hard link to another file.
int openLog(const QByteArray& log, struct stat& st)
{
    const int fd = ::open(
        log.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_nlink == 1)
        return fd;
    ::close(fd);
    return -1;
}

// Threads that find the log full at once move it aside only once.
std::mutex rotating;

// The log, moved aside first when `adding` more bytes would take it past the cap.
int openRoomyLog(const Paths& paths, qsizetype adding)
{
    struct stat st {};
    const int fd = openLog(paths.log, st);
    // A line longer than the cap goes into a fresh log rather than moving an empty one aside.
    const auto roomy = [&] { return st.st_size == 0 || st.st_size + adding <= paths.maxSize; };
    if (fd < 0 || roomy())
        return fd;
    const std::lock_guard guard(rotating);
    // Only while the name still is the file we hold: another thread may have moved it already.
    struct stat named {};
    if (::lstat(paths.log.constData(), &named) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
        ::close(fd);
        return openLog(paths.log, st);
    }
    if (::fstat(fd, &st) != 0 || roomy())
        return fd;
    // The rename replaces whatever is at the old log's name, a link included, never its target;
    // where it is not allowed (someone else's file in /tmp) the log starts afresh in place.
    if (::rename(paths.log.constData(), paths.previous.constData()) != 0) {
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    ::close(fd);
    return openLog(paths.log, st);
}

} // namespace

void note(const QString& message)
{
    const Paths paths = pathsNow();
    if (!markerIsOurs(paths.marker))
        return;

    const QByteArray line =
        (timeOfDay() + QStringLiteral("  ") + escaped(message) + u'\n').toUtf8();

    const int fd = openRoomyLog(paths, line.size());
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), line.size());
    ::close(fd);
}

namespace testing {

void setFolder(const QString& folder)
{
    QWriteLocker locker(&pathsLock);
    const qint64 cap = currentPaths().maxSize;
    if (folder.isEmpty()) {
        currentPaths() = Paths{};
    } else {
        const QByteArray base = QFile::encodeName(folder);
        currentPaths() =
            Paths{base + "/purrlot.debug", base + "/purrlot.log", base + "/purrlot.log.1"};
    }
    currentPaths().maxSize = cap;
}

void setMaxSize(qint64 bytes)
{
    QWriteLocker locker(&pathsLock);
    currentPaths().maxSize = bytes > 0 ? bytes : maxSize;
}

} // namespace testing

} // namespace purrlot::PurrlotLog
