#pragma once

#include "Date.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace purrlot {

// What the session actions read of one search result: the session it names, where it came
// from, and what the search index found out about it.
struct ActionEntry {
    QString sessionID;
    std::optional<std::int32_t> processID;
    bool isClaudeCode = true; // reported by the "claude-code" provider
    bool isT3Code = false;    // a Claude Code session that T3 Code runs
    std::optional<QString> folder;
    bool folderExists = false;
    bool isOnBoard = false;
    bool isRunning = false;
    std::optional<QString> claudeAppID; // the "local_" id the Claude app knows it by
    std::optional<QString> entrypoint;  // such as "claude-vscode"
    std::optional<QString> transcript;  // the transcript file's path
    std::optional<QString> t3ThreadID;

    bool operator==(const ActionEntry&) const = default;
};

} // namespace purrlot
