/*
 * Watches for memory shortage on a thread of its own and calls the given function from there.
 * start() first tries to set a kernel stall trigger and, if that is refused, falls back to reading
 * the available memory at intervals. Both loops sleep in poll() with the eventfd m_stop beside
 * their own wait, so the destructor can end either at once by writing to it. A fired trigger only
 * leads to a fresh reading, which m_shortage judges before anything is reported.
 */
#include "platform/linux/LinuxMemoryPressure.h"

#include "platform/linux/ProcFiles.h"

#include <QList>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <ctime>
#include <sys/eventfd.h>
#include <unistd.h>

namespace purrlot {

namespace {

// Unprivileged users may set triggers whose window is a multiple of two seconds.
constexpr char stallTrigger[] = "some 150000 2000000";

// The returned view points into the caller's buffer, so the buffer must outlive it. An empty path
// or a failed read gives an empty view.
template <std::size_t size> QByteArrayView readFile(const QString& path, char (&buffer)[size])
{
    if (path.isEmpty())
        return {};
    const std::optional<std::size_t> read = ProcFiles::readInto(path.toLocal8Bit(), buffer, size);
    return read ? QByteArrayView(buffer, qsizetype(*read)) : QByteArrayView();
}

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

LinuxMemoryPressure::LinuxMemoryPressure() : LinuxMemoryPressure(Files{}) {}

LinuxMemoryPressure::LinuxMemoryPressure(Files files) : m_files(std::move(files))
{
    m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

LinuxMemoryPressure::~LinuxMemoryPressure()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        // Neither loop reads the eventfd, so it stays readable: a stop written before the thread
        // reaches poll() still ends it. The join then waits for a running callback, and m_stop may
        // be closed only after that.
        [[maybe_unused]] const ssize_t written = write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    if (m_stop >= 0)
        ::close(m_stop);
}

std::optional<int> LinuxMemoryPressure::shortage(const QByteArray& meminfo)
{
    const std::optional<MemoryShortage::Level> level =
        MemoryShortage::level(MemoryShortage::Reading::of(meminfo, {}, 0));
    if (!level)
        return std::nullopt;
    return int(*level);
}

MemoryShortage::Reading LinuxMemoryPressure::reading() const
{
    char meminfo[8192];
    char pressure[512];
    return MemoryShortage::Reading::of(readFile(m_files.meminfo, meminfo),
                                       readFile(m_files.pressure, pressure), monotonicSeconds());
}

void LinuxMemoryPressure::stalled(const std::function<void()>& onShortage)
{
    if (m_shortage.stallIsShortage(reading()))
        onShortage();
}

void LinuxMemoryPressure::start(std::function<void()> onShortage)
{
    // Does nothing while a watch exists, without the eventfd that could end the thread, or without
    // a function to call.
    if (m_thread.joinable() || m_stop < 0 || !onShortage)
        return;
    const QByteArray path = m_files.pressure.toLocal8Bit();
    const int pressure = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (pressure >= 0 && write(pressure, stallTrigger, sizeof stallTrigger) > 0) {
        m_way = Way::pressureStall;
        // This must come before the thread starts, since m_shortage has no lock and belongs to the
        // thread from then on.
        m_shortage.look(reading());
        m_thread = std::thread([this, pressure, onShortage] {
            watchStalls(pressure, onShortage);
            ::close(pressure);
        });
        return;
    }
    if (pressure >= 0)
        ::close(pressure);
    if (!m_files.meminfo.isEmpty()) {
        m_way = Way::availableMemory;
        m_thread = std::thread([this, onShortage] { pollAvailable(onShortage); });
    }
}

void LinuxMemoryPressure::watchStalls(int pressure, const std::function<void()>& onShortage)
{
    for (;;) {
        pollfd fds[2] = {{pressure, POLLPRI, 0}, {m_stop, POLLIN, 0}};
        const int ready = poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        // The stop is looked at before the stall, so no report begins once both are seen together.
        if (ready < 0 || (fds[1].revents & POLLIN))
            return;
        // The trigger is gone (its cgroup was removed): there is nothing left to watch.
        if (fds[0].revents & (POLLERR | POLLNVAL))
            return;
        if (fds[0].revents & POLLPRI)
            stalled(onShortage);
    }
}

void LinuxMemoryPressure::pollAvailable(const std::function<void()>& onShortage)
{
    const QByteArray path = m_files.meminfo.toLocal8Bit();
    // poll() takes milliseconds: 5 seconds become 5000. The lower bound of 1 keeps zero from
    // spinning and a negative value from waiting forever.
    const int timeout = std::max(1, static_cast<int>(m_files.pollSeconds * 1000));
    int reported = 0;
    for (;;) {
        char buffer[8192];
        if (const std::optional<std::size_t> size =
                ProcFiles::readInto(path, buffer, sizeof buffer)) {
            const std::optional<int> level =
                shortage(QByteArray(buffer, static_cast<qsizetype>(*size)));
            // Only a rise is reported. Levels 0, 1, 1, 2, 1, 2 report at the first 1 and at both
            // 2s, because the drop to 1 is remembered too. An unreadable level leaves the last one
            // standing.
            if (level && *level > reported)
                onShortage();
            if (level)
                reported = *level;
        }
        pollfd stop = {m_stop, POLLIN, 0};
        const int ready = poll(&stop, 1, timeout);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return;
    }
}

} // namespace purrlot
