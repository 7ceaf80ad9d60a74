#include "core/base/PurrlotLog.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QTime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace purrlot::PurrlotLog {

namespace {

struct Paths {
    QByteArray marker = markerPath;
    QByteArray log = path;
};

QReadWriteLock pathsLock;
Paths& currentPaths()
{
    static Paths paths;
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
    static const QString format = [] {
        QString f = QLocale::system().timeFormat(QLocale::LongFormat);
        f.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*")));
        return f.trimmed();
    }();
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

} // namespace

void note(const QString& message)
{
    const Paths paths = pathsNow();
    if (!markerIsOurs(paths.marker))
        return;

    const QByteArray line =
        (timeOfDay() + QStringLiteral("  ") + escaped(message) + u'\n').toUtf8();

    // One open that creates the file when needed; O_NOFOLLOW refuses a planted link, and the
    // checks on the open file refuse someone else's file or a hard link to another file.
    const int fd = ::open(paths.log.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK,
                          0600);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_nlink == 1) {
        [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), line.size());
    }
    ::close(fd);
}

namespace testing {

void setFolder(const QString& folder)
{
    QWriteLocker locker(&pathsLock);
    if (folder.isEmpty()) {
        currentPaths() = Paths{};
        return;
    }
    const QByteArray base = QFile::encodeName(folder);
    currentPaths() = Paths{base + "/purrlot.debug", base + "/purrlot.log"};
}

} // namespace testing

} // namespace purrlot::PurrlotLog
