#pragma once

#include <QByteArray>
#include <initializer_list>

namespace purrlot::test {

// Bytes written as numbers, for binary formats whose tests spell out every byte.
inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

} // namespace purrlot::test
