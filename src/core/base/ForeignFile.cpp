#include "core/base/ForeignFile.h"

#include <QFile>
#include <QVarLengthArray>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace purrlot {

QString ForeignFile::Stamp::text(const QString& path) const
{
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, modified, std::chars_format::fixed);
    QString seconds = QString::fromLatin1(buffer, result.ptr - buffer);
    if (!seconds.contains(u'.'))
        seconds += QStringLiteral(".0");
    return path + u'|' + QString::number(size) + u'|' + seconds;
}

namespace {

// Reads up to this size need no look at the file's current length first.
constexpr std::uint64_t smallRead = 1024 * 1024;

double modifiedSeconds(const struct stat& st)
{
    return double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
}

} // namespace

std::optional<ForeignFile::Stamp> ForeignFile::stamp(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Stamp{std::uint64_t(st.st_size), modifiedSeconds(st)};
}

ForeignFile::Folder::Folder(const QString& path) : m_path(path)
{
    m_fd = ::open(QFile::encodeName(path).constData(),
                  O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

ForeignFile::Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

namespace {

// O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
constexpr int readFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

} // namespace

ForeignFile::ForeignFile(const QString& path, std::atomic<std::uint64_t>* counter)
    : m_counter(counter)
{
    adopt(::open(QFile::encodeName(path).constData(), readFlags));
}

ForeignFile::ForeignFile(const Folder& folder, QStringView relative,
                         std::atomic<std::uint64_t>* counter)
    : m_counter(counter)
{
    adopt(openIn(folder, relative));
}

ForeignFile::ForeignFile(const Folder& folder, QStringView relative, const Expected& expected,
                         std::atomic<std::uint64_t>* counter)
    : m_counter(counter)
{
    const int fd = openIn(folder, relative);
    if (fd < 0)
        return;
    if (expected.into && expected.size > expected.from) {
        // One byte past the expected end tells a file that grew from one that ends there. With
        // room for it in `into`, that is one plain read; else the byte is read beside it.
        const std::uint64_t wanted = expected.size - expected.from;
        char past = 0;
        iovec parts[2] = {{expected.into, std::size_t(wanted)}, {&past, 1}};
        ssize_t n = 0;
        do {
            n = expected.room > wanted
                    ? ::pread(fd, expected.into, std::size_t(wanted + 1), off_t(expected.from))
                    : ::preadv(fd, parts, 2, off_t(expected.from));
        } while (n < 0 && errno == EINTR);
        if (n == ssize_t(wanted)) {
            m_fd = fd;
            m_size = expected.size;
            m_readExpected = true;
            if (m_counter)
                m_counter->fetch_add(wanted, std::memory_order_relaxed);
            return;
        }
    }
    adopt(fd);
}

int ForeignFile::openIn(const Folder& folder, QStringView relative)
{
    // An absolute name would leave the folder behind; such a name is the caller's fault.
    if (folder.m_fd < 0 || relative.isEmpty() || relative.startsWith(u'/'))
        return -1;
    // A name in ASCII, as names nearly always are, is the same bytes in every encoding: it
    // is written out on the stack, with no conversion and nothing allocated.
    QVarLengthArray<char, 256> name;
    for (const QChar c : relative) {
        if (c.unicode() == 0 || c.unicode() >= 0x80)
            return ::openat(folder.m_fd, QFile::encodeName(relative.toString()).constData(),
                            readFlags);
        name.append(char(c.unicode()));
    }
    name.append('\0');
    return ::openat(folder.m_fd, name.constData(), readFlags);
}

void ForeignFile::adopt(int fd)
{
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = std::uint64_t(st.st_size);
}

ForeignFile::~ForeignFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<QByteArray> ForeignFile::readAt(std::uint64_t offset, std::uint64_t maxBytes)
{
    if (m_fd < 0)
        return std::nullopt;
    // Never trust the caller's size to allocate beyond what the file holds now; a small
    // read is allocated whole and cut to what arrives, which spares a stat per read.
    std::uint64_t wanted = maxBytes;
    const bool small = maxBytes <= smallRead;
    if (!small) {
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return std::nullopt;
        const std::uint64_t length = std::uint64_t(st.st_size);
        const std::uint64_t available = offset < length ? length - offset : 0;
        wanted = std::min(maxBytes, available);
    }
    QByteArray bytes(qsizetype(wanted), Qt::Uninitialized);
    const std::optional<std::uint64_t> done = readInto(offset, bytes.data(), wanted);
    if (!done)
        return std::nullopt;
    bytes.truncate(qsizetype(*done));
    return bytes;
}

std::optional<std::uint64_t> ForeignFile::readInto(std::uint64_t offset, char* buffer,
                                                   std::uint64_t maxBytes)
{
    if (m_fd < 0)
        return std::nullopt;
    const bool small = maxBytes <= smallRead;
    std::uint64_t done = 0;
    while (done < maxBytes) {
        const ssize_t n = ::pread(m_fd, buffer + done, maxBytes - done, off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break; // the file was cut short while we read
        done += std::uint64_t(n);
        if (small && done < maxBytes)
            break; // a regular file reads short only at its end, and a small read is whole
    }
    if (m_counter)
        m_counter->fetch_add(done, std::memory_order_relaxed);
    return done;
}

} // namespace purrlot
