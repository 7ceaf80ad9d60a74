#pragma once

#include "core/base/Date.h"

#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Finds V8 string values anywhere in raw bytes, without parsing the values around them: every
// position is tried as a one-byte ('"') or two-byte ('c') string tag with a length, and every
// candidate whose text is printable is kept. Tokens are positions only; their text is
// decoded when asked for, so hostile bytes cannot turn a small file into a mass of strings.
namespace purrlot::V8Strings {

// Texts are at most this many bytes long.
inline constexpr std::uint32_t maxTextBytes = 4096;
// A scan stops after this many tokens (12 bytes each), whatever the data holds.
inline constexpr std::size_t maxTokens = 4'000'000;

struct Token {
    std::uint32_t tagStart = 0;  // the tag byte
    std::uint32_t end = 0;       // just after the last text byte
    std::uint8_t headerSize = 0; // tag byte and length bytes
    bool twoByte = false;

    // The first text byte, just after the length.
    std::uint32_t start() const { return tagStart + headerSize; }
    // The text, decoded from the data that was scanned.
    QString text(QByteArrayView data) const;
    // Whether the text is exactly `latin1` (no decoding, no allocation).
    bool is(QByteArrayView data, QByteArrayView latin1) const;

    bool operator==(const Token&) const = default;
};

// The text of a V8 two-byte string: little-endian UTF-16 units (an odd last byte is ignored),
// with every unpaired surrogate replaced by U+FFFD.
QString twoByteText(QByteArrayView bytes);

// Every token, in ascending order of tagStart. Tokens may overlap.
std::vector<Token> scan(QByteArrayView data);

// The text of the token that starts where `key` ends (after any 0x00 padding bytes, which
// V8 writes before two-byte strings); nothing when no token starts there. `from` is the
// index of `key` in `tokens`.
std::optional<QString> value(const Token& key, const std::vector<Token>& tokens, std::size_t from,
                             QByteArrayView data);

// The date stored as a V8 double or date at `at` (after any 0x00 padding), when it lies
// between 2020 and 2100.
OptionalDate date(QByteArrayView data, qsizetype at);

} // namespace purrlot::V8Strings
