#pragma once

#include "core/system/Workspace.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace purrlot {

// The desktop's applications on Linux: link handlers from mimeapps.list and the desktop
// entries (the freedesktop.org rules), installed applications from their desktop entries,
// running ones from /proc. The identifiers the program uses (com.t3tools.t3code, ...) are
// mapped to desktop entry ids and executables by a small table. Links and files are handed
// over with argument lists, never through a shell.
class LinuxWorkspace final : public Workspace {
public:
    struct Folders {
        QString configHome;     // $XDG_CONFIG_HOME
        QStringList configDirs; // $XDG_CONFIG_DIRS
        QString dataHome;       // $XDG_DATA_HOME
        QStringList dataDirs;   // $XDG_DATA_DIRS
        QStringList desktops;   // $XDG_CURRENT_DESKTOP, lower-cased
        QString proc = QStringLiteral("/proc");
    };
    // The folders of this session, with the defaults the XDG base directory rules give.
    static Folders fromEnvironment();

    // Starts a program detached from us; true when it started.
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;
    static bool startDetached(const QString& program, const QStringList& arguments);

    // The desktop entry ids and executable names of an identifier the program uses; empty
    // for others.
    struct Mapping {
        QStringList desktopIDs;
        QStringList executables;
    };
    static Mapping mapping(const QString& id);

    // The process whose window has the focus, as the desktop's window list tells it.
    using FrontmostSource = std::function<std::optional<std::int32_t>()>;

    explicit LinuxWorkspace(Folders folders = fromEnvironment(), Starter start = startDetached,
                            std::function<void()> beep = {}, FrontmostSource frontmost = {});

    std::optional<AppInfo> applicationForURL(const QUrl& url) const override;
    std::optional<AppInfo> applicationForExtension(const QString& extension) const override;
    std::optional<AppInfo> application(const QString& id) const override;
    std::optional<std::int32_t> runningProcess(const QString& id) const override;
    // The process of the window that has the focus, from the injected source; none without one.
    std::optional<std::int32_t> frontmostProcess() const override;
    // The application a process runs: the program's identifier when its executable is one the
    // table maps, else an empty id with the process's own name.
    std::optional<AppInfo> runningApplication(std::int32_t pid) const override;

    bool open(const QUrl& url, std::function<void(bool)> opened = {}) override;
    bool open(const QUrl& url, const AppInfo& app) override;
    bool launch(const AppInfo& app) override;
    // Through the injected starter.
    bool startProgram(const QString& program, const QStringList& arguments) override;
    // The injected alert (the GUI layer's); nothing without one.
    void beep() override;

    // The groups of a desktop entry or mimeapps.list: "[Group]" lines and "Key=Value" lines,
    // the first value of a key kept; localised keys ("Name[de]") and comments are skipped.
    using Groups = QHash<QString, QHash<QString, QString>>;
    static Groups parseGroups(QByteArrayView bytes);
    // The items of a ";"-separated list value, trimmed, empty ones left out.
    static QStringList listValue(const QString& value);

    // One desktop entry's command line split into arguments, its field codes replaced by the
    // file or link (none: dropped). Nothing when the line is malformed.
    static std::optional<QStringList> execArguments(const QString& exec,
                                                    const std::optional<QUrl>& target);

    // The default application for a MIME type ("x-scheme-handler/t3code") as its desktop id.
    std::optional<QString> defaultDesktopID(const QString& mimeType) const;

private:
    struct Entry {
        QString desktopID;
        QString path;
        QString name;
        QString exec;
        QStringList mimeTypes;
        bool hidden = false;
    };

    QStringList applicationFolders() const;
    QStringList mimeappsFiles() const;
    std::optional<Entry> entry(const QString& desktopID) const;
    std::optional<Entry> installed(const QString& desktopID) const;
    std::optional<Entry> defaultEntry(const QString& mimeType) const;
    AppInfo info(const Entry& entry) const;
    bool startWith(const AppInfo& app, const std::optional<QUrl>& target);

    Folders m_folders;
    Starter m_start;
    std::function<void()> m_beep;
    FrontmostSource m_frontmost;
};

} // namespace purrlot
