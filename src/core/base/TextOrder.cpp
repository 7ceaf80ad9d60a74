#include "core/base/TextOrder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace purrlot {

namespace {

// Shifts UTF-16 units so that their order matches code point order: surrogates (which
// encode U+10000 and up) move above U+E000..U+FFFF.
char16_t fixup(char16_t u)
{
    if (u >= 0xE000)
        return static_cast<char16_t>(u - 0x800);
    if (u >= 0xD800)
        return static_cast<char16_t>(u + 0x2000);
    return u;
}

} // namespace

bool codePointLess(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t* x = a.utf16();
    const char16_t* y = b.utf16();
    qsizetype i = 0;
    if (x != y) {
        // Keys sorted by this often share a long start (ids of one form): equal stretches are
        // passed over four units at a time.
        for (; i + 4 <= n; i += 4) {
            std::uint64_t p = 0;
            std::uint64_t q = 0;
            std::memcpy(&p, x + i, sizeof p);
            std::memcpy(&q, y + i, sizeof q);
            if (p != q)
                break;
        }
        for (; i < n; ++i) {
            if (x[i] != y[i])
                return fixup(x[i]) < fixup(y[i]);
        }
    }
    return a.size() < b.size();
}

} // namespace purrlot
