#pragma once

#include "core/base/Date.h"

#include <cstdint>
#include <optional>

namespace purrlot {

// Questions about another process: when it started, which process started it, and which
// application it belongs to. Only reads; never signals or changes a process. Every query is
// callable from any thread, and every failure (no such process, no permission, a process that
// is already gone) is an absent answer.
class ProcessTable {
public:
    // How many processes the walk up to the owning application looks at, the first included.
    static constexpr int applicationWalkLimit = 12;

    virtual ~ProcessTable() = default;

    virtual std::optional<Date> startTime(std::int32_t pid) const = 0;
    // The parent's id; none when the query fails or the parent is 0 or 1 (no parent, or the
    // system's first process).
    virtual std::optional<std::int32_t> parent(std::int32_t pid) const = 0;
    // Whether the process is an ordinary application the user sees and switches to.
    virtual bool isRegularApplication(std::int32_t pid) const = 0;

    // Whether the process exists and started strictly less than `tolerance` seconds from
    // `startedAt`, in either direction: a process id can be reused by a later process.
    bool isSameProcess(std::int32_t pid, Date startedAt, double tolerance) const;

    // The nearest regular application on the way up from `pid` through its parents, looking
    // at no more than applicationWalkLimit processes; none without a pid.
    std::optional<std::int32_t> owningApplication(std::optional<std::int32_t> pid) const;
};

} // namespace purrlot
