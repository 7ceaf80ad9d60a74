/*
 * Answers process queries from a map keyed by pid. A pid missing from the map has no start time,
 * no parent and is no application.
 */
#pragma once

#include "core/system/ProcessTable.h"

#include <map>
#include <vector>

namespace purrlot::test {

// A process table a test fills by hand; `looked` records every pid the application test saw.
class FakeProcessTable final : public ProcessTable {
public:
    struct Process {
        std::optional<Date> started;
        std::int32_t parent = 0;
        bool application = false;
    };
    std::map<std::int32_t, Process> processes;
    mutable std::vector<std::int32_t> looked;

    std::optional<Date> startTime(std::int32_t pid) const override
    {
        const auto it = processes.find(pid);
        return it == processes.end() ? std::nullopt : it->second.started;
    }
    std::optional<std::int32_t> parent(std::int32_t pid) const override
    {
        const auto it = processes.find(pid);
        // Parents 0 (the default) and 1 both count as none: with 5 under 3 and 3 under 1,
        // parent(5) gives 3 and parent(3) gives nothing.
        if (it == processes.end() || it->second.parent <= 1)
            return std::nullopt;
        return it->second.parent;
    }
    bool isRegularApplication(std::int32_t pid) const override
    {
        // Noted before the lookup, so unknown pids and repeats are recorded too.
        looked.push_back(pid);
        const auto it = processes.find(pid);
        return it != processes.end() && it->second.application;
    }
};

} // namespace purrlot::test
