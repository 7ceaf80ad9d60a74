#include "platform/linux/ProcProcessTable.h"

#include "platform/linux/ProcFiles.h"

#include <QByteArray>
#include <array>
#include <cerrno>
#include <charconv>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace purrlot {

namespace {

// A stat line is well under 1 KiB; anything longer is not what we expect.
constexpr std::size_t statLimit = 4096;

// Reads a whole small /proc file; none when it cannot be read or is longer than `limit`.
std::optional<QByteArray> readSmall(const QByteArray& path, std::size_t limit)
{
    QByteArray bytes(qsizetype(limit + 1), Qt::Uninitialized);
    const std::optional<std::size_t> used = ProcFiles::readInto(path, bytes.data(), limit + 1);
    if (!used || *used > limit)
        return std::nullopt;
    bytes.truncate(qsizetype(*used));
    return bytes;
}

template <typename Int> bool parseNumber(QByteArrayView text, Int& out)
{
    if (text.isEmpty())
        return false;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && ptr == end;
}

// The moment the machine booted, to the nanosecond: what /proc/stat calls btime, without its
// rounding down to whole seconds. Process start times count from the same moment.
std::optional<double> bootMoment()
{
    timespec real{};
    timespec boot{};
    if (::clock_gettime(CLOCK_REALTIME, &real) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return std::nullopt;
    return double(real.tv_sec - boot.tv_sec) + double(real.tv_nsec - boot.tv_nsec) / 1e9;
}

} // namespace

ProcProcessTable::ProcProcessTable(ApplicationTest isApplication)
    : m_isApplication(std::move(isApplication))
{
}

std::optional<ProcProcessTable::Stat> ProcProcessTable::parseStat(QByteArrayView line)
{
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 1 || close < open)
        return std::nullopt;
    Stat stat;
    if (!parseNumber(line.first(open).trimmed(), stat.pid))
        return std::nullopt;
    // Fields 3 onwards, apart by runs of white space: state, ppid, ..., starttime is field 22.
    // Read in place: the live sessions' processes are looked at every few seconds.
    const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    std::array<QByteArrayView, 20> fields;
    std::size_t count = 0;
    const char* at = line.data() + close + 1;
    const char* const end = line.data() + line.size();
    while (count < fields.size()) {
        while (at != end && blank(*at))
            ++at;
        if (at == end)
            break;
        const char* const from = at;
        while (at != end && !blank(*at))
            ++at;
        fields[count++] = QByteArrayView(from, at - from);
    }
    if (count < fields.size() || fields[0].size() != 1)
        return std::nullopt;
    stat.state = fields[0].front();
    if (!parseNumber(fields[1], stat.parent) || !parseNumber(fields[19], stat.startTicks))
        return std::nullopt;
    return stat;
}

std::optional<ProcProcessTable::Stat> ProcProcessTable::liveStat(std::int32_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const std::optional<QByteArray> line =
        readSmall("/proc/" + QByteArray::number(pid) + "/stat", statLimit);
    if (!line)
        return std::nullopt;
    std::optional<Stat> stat = parseStat(*line);
    // A zombie has exited and only waits for its parent to collect it.
    if (!stat || stat->pid != pid || stat->state == 'Z' || stat->state == 'X')
        return std::nullopt;
    return stat;
}

bool ProcProcessTable::descendsFrom(std::int32_t pid, std::int32_t ancestor)
{
    constexpr int ancestorLimit = 32;
    std::optional<std::int32_t> current = pid;
    for (int looked = 0; current && looked < ancestorLimit; ++looked) {
        if (*current == ancestor)
            return true;
        const std::optional<Stat> stat = liveStat(*current);
        if (!stat || stat->parent <= 1)
            return false;
        current = stat->parent;
    }
    return false;
}

std::optional<Date> ProcProcessTable::startTime(std::int32_t pid) const
{
    const std::optional<Stat> stat = liveStat(pid);
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    const std::optional<double> booted = bootMoment();
    if (!stat || ticksPerSecond <= 0 || !booted)
        return std::nullopt;
    return Date::fromUnix(*booted + double(stat->startTicks) / double(ticksPerSecond));
}

std::optional<std::int32_t> ProcProcessTable::parent(std::int32_t pid) const
{
    const std::optional<Stat> stat = liveStat(pid);
    if (!stat || stat->parent <= 1)
        return std::nullopt;
    return stat->parent;
}

bool ProcProcessTable::isRegularApplication(std::int32_t pid) const
{
    return m_isApplication && m_isApplication(pid);
}

} // namespace purrlot
