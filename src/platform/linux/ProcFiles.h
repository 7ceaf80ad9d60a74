#pragma once

#include <QByteArray>
#include <cstddef>
#include <optional>

namespace purrlot::ProcFiles {

// Reads a file (a /proc entry: its size is not known before reading) into `buffer`, at most
// `capacity` bytes, without following a link. The number of bytes read, or nothing when the
// file cannot be opened or a read fails.
std::optional<std::size_t> readInto(const QByteArray& path, char* buffer, std::size_t capacity);

} // namespace purrlot::ProcFiles
