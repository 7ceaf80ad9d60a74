#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <cstdint>
#include <functional>
#include <optional>

namespace purrlot {

// An application the desktop knows: its id is the one the program uses to name it (the
// identifiers of the applications the program talks to, mapped to desktop entries on Linux).
struct AppInfo {
    QString id;         // e.g. "com.t3tools.t3code", or a desktop entry id when unmapped
    QString name;       // what the user sees
    QString executable; // the program that runs it
    bool operator==(const AppInfo&) const = default;
};

// The desktop's applications and how to hand them links and files. Opening never waits for
// the application; arguments are passed as lists, never through a shell.
class Workspace {
public:
    virtual ~Workspace() = default;

    // The application that opens this link (by its scheme), if any.
    virtual std::optional<AppInfo> applicationForURL(const QUrl& url) const = 0;
    // The application that opens files with this name extension ("command"), if any.
    virtual std::optional<AppInfo> applicationForExtension(const QString& extension) const = 0;
    // An installed application by id.
    virtual std::optional<AppInfo> application(const QString& id) const = 0;
    // Whether an application with that id runs now, and its process id.
    virtual std::optional<std::int32_t> runningProcess(const QString& id) const = 0;
    // The application whose window has the focus now: its process id.
    virtual std::optional<std::int32_t> frontmostProcess() const = 0;
    // The running application of this process (an owner found through the process table):
    // none when the process has gone; its id is empty when the desktop cannot name it.
    virtual std::optional<AppInfo> runningApplication(std::int32_t pid) const = 0;

    // Hands the link to its application and brings it forward. False when nothing opens it.
    // `opened` (may be empty) is told later, on the main thread, whether it worked.
    virtual bool open(const QUrl& url, std::function<void(bool)> opened = {}) = 0;
    // Opens a file or link with the given application and brings it forward.
    virtual bool open(const QUrl& url, const AppInfo& app) = 0;
    // Starts or brings forward an application.
    virtual bool launch(const AppInfo& app) = 0;
    // Starts a program (an editor's command line) with these arguments, detached from us;
    // true when it started.
    virtual bool startProgram(const QString& program, const QStringList& arguments) = 0;

    // The system's alert sound, for an action that could not be done.
    virtual void beep() = 0;
};

} // namespace purrlot
