#pragma once

#include <QByteArrayView>

namespace purrlot::StringBodyScan {

using Byte = unsigned char;

// The length of the well-formed UTF-8 character at `at` (two to four bytes, not a
// noncharacter); 0 for anything else.
int utf8Length(const Byte* at, const Byte* end);

// In the body of a JSON string, from `from` on: the first place a closer look is due, or
// `end`. Passes printable ASCII but the quote and the backslash, two-byte escapes (a
// backslash before one of "\/bfnrt), noting those in `escaped`, and well-formed characters
// beyond ASCII (utf8Length); stops anywhere else.
const Byte* skipPlain(const Byte* from, const Byte* end, bool& escaped);

// Where the string whose body starts at `from` ends: its first quote that no backslash
// escapes, or the end of the line. A backslash escapes the byte after it, whatever that is.
qsizetype closingQuote(QByteArrayView line, qsizetype from);

} // namespace purrlot::StringBodyScan
