/*
 * Scans arbitrary bytes for string tokens, aborts if one is out of order, out of bounds, too long
 * or without text, and reads a value and a date at each.
 */
#include "core/claudeapp/V8Strings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto tokens = purrlot::V8Strings::scan(bytes);
    std::uint32_t previous = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const auto& token = tokens[i];
        // Equal tag starts pass. Start is compared with end first, so the length is subtracted
        // only when it is positive.
        if (token.tagStart < previous || token.start() >= token.end ||
            token.end > std::uint64_t(bytes.size()) ||
            token.end - token.start() > purrlot::V8Strings::maxTextBytes) {
            std::abort();
        }
        previous = token.tagStart;
        if (token.text(bytes).isEmpty()) {
            std::abort();
        }
        (void)purrlot::V8Strings::value(token, tokens, i, bytes);
        (void)purrlot::V8Strings::date(bytes, token.end);
    }
    return 0;
}
