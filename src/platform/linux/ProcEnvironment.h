#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

namespace purrlot::ProcEnvironment {

// One variable of another process's environment (/proc/PID/environ, readable only for the
// same user's processes), as valueIn finds it. The environment holds other programs' keys: it
// is read into a private buffer that is wiped before this returns, and nothing but the one
// value leaves it. The value is never logged.
std::optional<QByteArray> variable(std::int32_t pid, QByteArrayView name);

// The raw value of `name` in an environment block (NUL-terminated "NAME=value" strings, as
// /proc/PID/environ gives them): the first non-empty one decides; an empty string ends the
// block.
std::optional<QByteArray> valueIn(QByteArrayView environment, QByteArrayView name);

} // namespace purrlot::ProcEnvironment
