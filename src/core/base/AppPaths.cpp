/*
 * Builds the folder set by value, either from Qt's standard locations or from a given home;
 * neither way creates a folder.
 */
#include "core/base/AppPaths.h"

#include <QDir>
#include <QStandardPaths>

namespace purrlot {

AppPaths AppPaths::system()
{
    AppPaths paths;
    paths.home = QDir::homePath();
    paths.appSupport =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Purrlot");
    paths.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return paths;
}

AppPaths AppPaths::underHome(const QString& home)
{
    AppPaths paths;
    paths.home = home;
    // XDG variables are not consulted here, so the result depends on the argument alone.
    paths.appSupport = home + QStringLiteral("/.local/share/Purrlot");
    paths.configHome = home + QStringLiteral("/.config");
    return paths;
}

} // namespace purrlot
