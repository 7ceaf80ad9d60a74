#pragma once

#include <QByteArrayView>
#include <QtGlobal>
#include <optional>

namespace purrlot {

// Whether memory is really short, by what the kernel says of it. A stall trigger alone is no
// proof: on a busy machine with most memory free it fires for stalls of other causes, and
// letting go of the search index then only costs reading every transcript again. So a
// reported stall counts only when the memory available is low, or when every task stalled on
// memory at once (a `full` stall) for a good share of the time since the last look.
class MemoryShortage {
public:
    // What the kernel says at one look.
    struct Reading {
        std::optional<qint64> totalKB;     // MemTotal of /proc/meminfo
        std::optional<qint64> availableKB; // MemAvailable of /proc/meminfo
        // The `full` line's total of /proc/pressure/memory: microseconds in which every task
        // that could run was waiting for memory, since the system started.
        std::optional<qint64> fullStallMicroseconds;
        double at = 0; // seconds on a monotonic clock

        // From the text of /proc/meminfo and of /proc/pressure/memory; a figure missing or
        // unreadable stays absent.
        static Reading of(QByteArrayView meminfo, QByteArrayView pressure, double at);
    };

    enum class Level { enough, low, critical };

    // Low: less than a tenth of the memory is available; critical: less than a twentieth.
    // Nothing when either figure is missing.
    static std::optional<Level> level(const Reading& reading);

    // The stall trigger's measure: every task stalled this long within a window this long is
    // as much as the trigger itself waits for.
    static constexpr qint64 stallMicroseconds = 150'000;
    static constexpr qint64 windowMicroseconds = 2'000'000;

    // The first look, when the watch starts: what later stalls are measured from.
    void look(const Reading& reading);
    // A stall was reported: true when `reading` shows memory really short. Remembers it as
    // the last look. Where the kernel gives neither figure, the report is taken as it is.
    bool stallIsShortage(const Reading& reading);

private:
    std::optional<Reading> m_last;
};

} // namespace purrlot
