#pragma once

#include <QString>
#include <QStringView>

namespace purrlot {

// The last component of a path as a file path reads it: trailing "/" are not a component of
// their own, and the root is its own last component ("/a/b/" gives "b", "/" gives "/").
inline QString lastPathComponent(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    if (path == u"/")
        return path.toString();
    return path.sliced(path.lastIndexOf(u'/') + 1).toString();
}

} // namespace purrlot
