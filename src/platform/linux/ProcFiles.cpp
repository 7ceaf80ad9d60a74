/*
 * Reads a file in one pass with plain system calls, into memory the caller owns.
 */
#include "platform/linux/ProcFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace purrlot::ProcFiles {

std::optional<std::size_t> readInto(const QByteArray& path, char* buffer, std::size_t capacity)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    std::size_t used = 0;
    bool failed = false;
    // One read may return only part, so it goes on until the end or a full buffer. A longer file
    // is cut without an error: a result equal to the capacity may be incomplete.
    while (used < capacity) {
        const ssize_t got = ::read(fd, buffer + used, capacity - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        used += std::size_t(got);
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    return used;
}

} // namespace purrlot::ProcFiles
