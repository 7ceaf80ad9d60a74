#pragma once

#include "core/system/ProcessTable.h"

#include <QByteArrayView>
#include <functional>

namespace purrlot {

// The process table read from /proc. Which processes are regular applications is told by an
// injected test (the desktop's window list knows it); without one, no process is.
class ProcProcessTable final : public ProcessTable {
public:
    using ApplicationTest = std::function<bool(std::int32_t pid)>;

    explicit ProcProcessTable(ApplicationTest isApplication = {});

    std::optional<Date> startTime(std::int32_t pid) const override;
    std::optional<std::int32_t> parent(std::int32_t pid) const override;
    bool isRegularApplication(std::int32_t pid) const override;

    // The fields of one /proc/PID/stat line that we use.
    struct Stat {
        std::int32_t pid = 0;
        char state = 0;
        std::int32_t parent = 0;
        std::uint64_t startTicks = 0; // clock ticks after boot
        bool operator==(const Stat&) const = default;
    };
    // Parses a stat line; the command name in parentheses may hold any bytes, ")" and spaces
    // included, so the fields are counted after the last ")".
    static std::optional<Stat> parseStat(QByteArrayView line);
    // The stat of a live process: none when it is gone, a zombie, or not the asked pid.
    static std::optional<Stat> liveStat(std::int32_t pid);
    // Whether `ancestor` is `pid` or one of its live ancestors, within more generations than
    // any shell nesting between a terminal multiplexer and an agent.
    static bool descendsFrom(std::int32_t pid, std::int32_t ancestor);

private:

    ApplicationTest m_isApplication;
};

} // namespace purrlot
