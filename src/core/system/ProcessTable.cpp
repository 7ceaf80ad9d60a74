/*
 * Builds two answers from the platform's own queries: whether a pid still means the same process,
 * and which application stands above it.
 */
#include "core/system/ProcessTable.h"

#include <cmath>

namespace purrlot {

bool ProcessTable::isSameProcess(std::int32_t pid, Date startedAt, double tolerance) const
{
    const std::optional<Date> started = startTime(pid);
    return started && std::abs(*started - startedAt) < tolerance;
}

std::optional<std::int32_t> ProcessTable::owningApplication(std::optional<std::int32_t> pid) const
{
    std::optional<std::int32_t> current = pid;
    // The limit also ends the walk should the parent ids ever form a loop.
    for (int looked = 0; current && looked < applicationWalkLimit; ++looked) {
        if (isRegularApplication(*current))
            return current;
        current = parent(*current);
    }
    return std::nullopt;
}

} // namespace purrlot
