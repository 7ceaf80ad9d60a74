// libFuzzer target for the readers of the desktop's application files: desktop entries and
// mimeapps.list (their groups and list values) and an entry's Exec line split into arguments
// with a file or link put in for its field codes. The same bytes are then read as the files
// of an XDG tree, an entry and the default-application lists at once. Any bytes give values
// or none; no argument list is ever empty, and no program is started.
#include "platform/xdg/LinuxWorkspace.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace purrlot;

namespace {

// An XDG tree of the fuzzer's own, made once: its folders hold only what the input writes.
struct Tree {
    QTemporaryDir dir;
    LinuxWorkspace::Folders folders;
    QString entry;
    QString mimeapps;

    Tree()
    {
        const QString root = dir.path();
        folders.configHome = root + QStringLiteral("/config");
        folders.dataHome = root + QStringLiteral("/data");
        folders.proc = root + QStringLiteral("/proc");
        QDir().mkpath(folders.configHome);
        QDir().mkpath(folders.dataHome + QStringLiteral("/applications"));
        entry = folders.dataHome + QStringLiteral("/applications/t3code.desktop");
        mimeapps = folders.configHome + QStringLiteral("/mimeapps.list");
    }
};

void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    const LinuxWorkspace::Groups groups = LinuxWorkspace::parseGroups(bytes);
    for (auto group = groups.begin(); group != groups.end(); ++group) {
        if (group.key().isEmpty())
            std::abort();
        for (auto member = group->begin(); member != group->end(); ++member) {
            if (member.key().isEmpty() || member.key().contains(u'['))
                std::abort();
            for (const QString& item : LinuxWorkspace::listValue(member.value())) {
                if (item.isEmpty() || item.contains(u';'))
                    std::abort();
            }
            for (const std::optional<QUrl>& target :
                 {std::optional<QUrl>(), std::optional<QUrl>(QUrl(QStringLiteral("t3code://x"))),
                  std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/tmp/a b")))}) {
                const auto arguments = LinuxWorkspace::execArguments(member.value(), target);
                if (arguments && arguments->isEmpty())
                    std::abort();
            }
        }
    }

    // The same bytes as the files the workspace reads: no program is started, since only
    // questions are asked.
    static Tree tree;
    write(tree.entry, bytes);
    write(tree.mimeapps, bytes);
    const LinuxWorkspace workspace(tree.folders, [](const QString&, const QStringList&) {
        std::abort(); // nothing here may start a program
        return false;
    });
    // (By its desktop id: a known program's id would also search the PATH, slowly.)
    workspace.defaultDesktopID(QStringLiteral("x-scheme-handler/t3code"));
    workspace.application(QStringLiteral("t3code.desktop"));
    return 0;
}
