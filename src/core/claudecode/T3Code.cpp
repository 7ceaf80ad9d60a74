#include "T3Code.h"

namespace purrlot::T3Code {

namespace {

QStringView lastPathComponent(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 || path.size() == 1 ? path : path.sliced(slash + 1);
}

} // namespace

bool isOwnRun(const std::optional<QString>& entrypoint, const std::optional<QString>& name,
              const std::optional<QString>& folder, const QString& home)
{
    if (name && name->startsWith(titleRunPrefix))
        return true;
    if (!folder)
        return false;
    if (lastPathComponent(*folder).startsWith(titleRunPrefix))
        return true;
    if (!entrypoint || *entrypoint != T3Code::entrypoint)
        return false;
    QStringView base = home;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString t3Folder = base.toString() + QStringLiteral("/.t3");
    return *folder == t3Folder || folder->startsWith(t3Folder + u'/');
}

} // namespace purrlot::T3Code
