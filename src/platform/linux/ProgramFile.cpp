#include "platform/linux/ProgramFile.h"

#include "platform/linux/Launcher.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <string_view>
#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

namespace purrlot::ProgramFile {

namespace {

bool sameFile(const char* one, const char* other)
{
    struct stat a {};
    struct stat b {};
    return ::stat(one, &a) == 0 && ::stat(other, &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

QString started()
{
    const QString own = QCoreApplication::applicationFilePath();
    // The path exec was given, which the launcher makes "<its folder>/<programFromLauncher>".
    // Whoever started the process chose it, so it only counts when it is absolute, of that
    // form, and leads to this very file; the environment, which the programs we start inherit,
    // plays no part.
    const auto* executed = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
    if (executed == nullptr)
        return own;
    const std::string_view path(executed);
    const std::string_view tail(Launcher::programFromLauncher);
    if (path.size() <= tail.size() + 1 || path.front() != '/' || !path.ends_with(tail) ||
        path[path.size() - tail.size() - 1] != '/')
        return own;
    if (!sameFile(executed, "/proc/self/exe"))
        return own;
    const QByteArray folder(path.data(), qsizetype(path.size() - tail.size() - 1));
    const QByteArray launcher = folder + '/' + Launcher::launcherName;
    struct stat info {};
    if (::stat(launcher.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
        ::access(launcher.constData(), X_OK) != 0)
        return own;
    const QString canonical = QFileInfo(QFile::decodeName(launcher)).canonicalFilePath();
    return canonical.isEmpty() ? own : canonical;
}

} // namespace purrlot::ProgramFile
