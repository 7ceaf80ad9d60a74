#include "platform/linux/ProcEnvironment.h"

#include "platform/linux/ProcFiles.h"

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

std::optional<QByteArray> variable(std::int32_t pid, QByteArrayView name)
{
    if (pid <= 0)
        return std::nullopt;
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/environ";
    WipedBuffer buffer(bufferSize());
    const std::optional<std::size_t> used = ProcFiles::readInto(path, buffer.data(), buffer.size());
    if (!used || *used == 0)
        return std::nullopt;
    return valueIn(QByteArrayView(buffer.data(), qsizetype(*used)), name);
}

std::optional<QByteArray> valueIn(QByteArrayView environment, QByteArrayView name)
{
    qsizetype at = 0;
    while (at < environment.size()) {
        qsizetype end = environment.indexOf('\0', at);
        if (end < 0)
            end = environment.size();
        const QByteArrayView entry = environment.sliced(at, end - at);
        if (entry.isEmpty())
            return std::nullopt;
        if (entry.size() > name.size() + 1 && entry.startsWith(name) && entry[name.size()] == '=')
            return entry.sliced(name.size() + 1).toByteArray();
        at = end + 1;
    }
    return std::nullopt;
}

} // namespace purrlot::ProcEnvironment
