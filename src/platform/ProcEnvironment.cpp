#include "ProcEnvironment.h"

#include "claudecode/T3Code.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string.h>
#include <unistd.h>

namespace purrlot::ProcEnvironment {

namespace {

// The kernel's limit for arguments and environment together bounds the block; a generous
// floor and ceiling keep an odd limit from making it tiny or huge.
std::size_t bufferSize()
{
    const long limit = ::sysconf(_SC_ARG_MAX);
    const std::size_t floor = 256 * 1024;
    const std::size_t ceiling = 16 * 1024 * 1024;
    if (limit <= 0)
        return 2 * 1024 * 1024;
    return std::clamp(std::size_t(limit), floor, ceiling);
}

// A buffer that is zeroed, in a way the compiler may not drop, before it is freed.
class WipedBuffer {
public:
    explicit WipedBuffer(std::size_t size) : m_size(size), m_bytes(new char[size]) {}
    ~WipedBuffer() { ::explicit_bzero(m_bytes.get(), m_size); }
    WipedBuffer(const WipedBuffer&) = delete;
    WipedBuffer& operator=(const WipedBuffer&) = delete;
    char* data() { return m_bytes.get(); }
    std::size_t size() const { return m_size; }

private:
    std::size_t m_size;
    std::unique_ptr<char[]> m_bytes;
};

} // namespace

std::optional<QString> threadID(std::int32_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/environ";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    WipedBuffer buffer(bufferSize());
    std::size_t used = 0;
    bool failed = false;
    while (used < buffer.size()) {
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed = true;
        if (got <= 0)
            break;
        used += std::size_t(got);
    }
    ::close(fd);
    if (failed || used == 0)
        return std::nullopt;
    return T3Code::threadIDInEnvironment(QByteArrayView(buffer.data(), qsizetype(used)));
}

} // namespace purrlot::ProcEnvironment
