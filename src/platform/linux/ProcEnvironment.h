#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace purrlot::ProcEnvironment {

// The T3 Code thread id in another process's environment (/proc/PID/environ, readable only
// for the same user's processes). The environment holds other programs' keys: it is read into
// a private buffer that is wiped before this returns, and nothing else is kept or logged.
std::optional<QString> threadID(std::int32_t pid);

} // namespace purrlot::ProcEnvironment
