#pragma once

#include "core/base/Result.h"

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>

// The raw Snappy block format (a length preamble, then literal and copy elements; no framing,
// no checksums), as the Claude desktop app's IndexedDB files use it.
namespace purrlot::Snappy {

// Larger declared lengths are refused before anything is decoded.
inline constexpr std::uint64_t maxLength = 64 * 1024 * 1024;

struct Failure {
    enum class Kind {
        lengthMismatch, // the elements did not come to the declared length
        truncated,      // input ended inside an element, or a bad/oversized preamble
        badOffset,      // a copy reached before the start of the output, or had offset 0
    };
    Kind kind = Kind::truncated;
    std::uint64_t expected = 0; // lengthMismatch: the declared length
    std::uint64_t got = 0;      // lengthMismatch: the bytes the elements produce

    bool operator==(const Failure&) const = default;
};

// The bytes of the one block that starts at the input's first byte. Input after a complete
// block is left unread; `consumed`, when given, receives how many input bytes the block took.
// Nothing partial is ever returned.
Result<QByteArray, Failure> decompress(QByteArrayView input, qsizetype* consumed = nullptr);

} // namespace purrlot::Snappy
