#pragma once

#include <QStringView>

namespace purrlot {

// Orders two strings by Unicode code point, the order of their UTF-8 bytes. QString's own
// operator< compares UTF-16 units, which put U+E000..U+FFFF after the supplementary planes.
bool codePointLess(QStringView a, QStringView b);

struct CodePointLess {
    bool operator()(QStringView a, QStringView b) const { return codePointLess(a, b); }
};

} // namespace purrlot
