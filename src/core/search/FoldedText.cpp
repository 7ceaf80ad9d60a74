#include "core/search/FoldedText.h"

#include "core/search/SearchMatcher.h"

#include <QString>
#include <limits>

namespace purrlot {

FoldedText::FoldedText(QStringView text)
{
    const QString folded = SearchMatcher::fold(text);
    bytes.reserve(static_cast<std::size_t>(folded.size()));
    // Offsets are 32-bit: a text that would reach 2^31 bytes is cut at the last whole scalar.
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max();
    bool previousIsWord = false;
    for (qsizetype i = 0; i < folded.size();) {
        char32_t scalar = folded[i].unicode();
        qsizetype n = 1;
        if (QChar::isHighSurrogate(scalar) && i + 1 < folded.size() &&
            folded[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(folded[i], folded[i + 1]);
            n = 2;
        } else if (QChar::isSurrogate(scalar)) {
            scalar = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        i += n;

        std::uint8_t encoded[4];
        std::size_t length = 0;
        if (scalar < 0x80) {
            encoded[length++] = static_cast<std::uint8_t>(scalar);
        } else if (scalar < 0x800) {
            encoded[length++] = static_cast<std::uint8_t>(0xC0 | (scalar >> 6));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | (scalar & 0x3F));
        } else if (scalar < 0x10000) {
            encoded[length++] = static_cast<std::uint8_t>(0xE0 | (scalar >> 12));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | ((scalar >> 6) & 0x3F));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | (scalar & 0x3F));
        } else {
            encoded[length++] = static_cast<std::uint8_t>(0xF0 | (scalar >> 18));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | ((scalar >> 12) & 0x3F));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | ((scalar >> 6) & 0x3F));
            encoded[length++] = static_cast<std::uint8_t>(0x80 | (scalar & 0x3F));
        }
        if (bytes.size() + length >= limit)
            break;

        const bool isWord = SearchMatcher::isWordCharacter(scalar);
        if (isWord && !previousIsWord)
            starts.push_back(static_cast<std::int32_t>(bytes.size()));
        previousIsWord = isWord;
        bytes.insert(bytes.end(), encoded, encoded + length);
    }
}

} // namespace purrlot
