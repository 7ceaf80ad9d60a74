#include "core/base/TextOrder.h"

#include <algorithm>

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
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y)
            return fixup(x) < fixup(y);
    }
    return a.size() < b.size();
}

} // namespace purrlot
