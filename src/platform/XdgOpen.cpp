/*
 * Finds the handler of a link's scheme by asking xdg-mime and reading the desktop entry it names,
 * and leaves the opening to xdg-open. Opening depends on the lookup: open() runs
 * applicationForURL() first, which blocks the calling thread until xdg-mime ends or times out. A
 * process is described from /proc alone. The remaining queries answer with nothing or false.
 */
#include "XdgOpen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace purrlot {

namespace {

// xdg-mime answers at once; a hung one must not hang the caller.
constexpr int queryTimeoutMs = 5000;

// The id becomes part of a file path, so the pattern admits no slash: "../x.desktop" is refused,
// "org.kde.dolphin.desktop" passes.
bool isDesktopID(const QString& id)
{
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_.-]+\\.desktop$"));
    return shape.match(id).hasMatch();
}

} // namespace

QString XdgOpen::desktopEntry(const QString& desktopID)
{
    if (!isDesktopID(desktopID))
        return {};
    // "vendor-app.desktop" may also live as "vendor/app.desktop".
    QStringList names{desktopID};
    // Only the first dash is replaced: "a-b-c.desktop" is also tried as "a/b-c.desktop".
    if (desktopID.contains(u'-'))
        names << QString(desktopID).replace(desktopID.indexOf(u'-'), 1, u'/');
    // The user's own folder comes before the system ones, so a user's entry wins over a system
    // entry with the same id.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        for (const QString& name : std::as_const(names)) {
            const QFileInfo file(dir + u'/' + name);
            if (file.isFile() && file.isReadable())
                return file.absoluteFilePath();
        }
    }
    return {};
}

std::optional<AppInfo> XdgOpen::applicationForURL(const QUrl& url) const
{
    const QString scheme = url.scheme();
    if (!url.isValid() || scheme.isEmpty())
        return std::nullopt;
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                             QStringLiteral("x-scheme-handler/") + scheme});
    // This also fails when xdg-mime could not be started. After a timeout, the second, short wait
    // lets the killed process end before the query object is destroyed.
    if (!query.waitForFinished(queryTimeoutMs)) {
        query.kill();
        query.waitForFinished(1000);
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return std::nullopt;
    const QString id = QString::fromUtf8(query.readAllStandardOutput()).trimmed();
    // Empty output does not fit the id pattern, so it ends here as no handler.
    const QString entry = desktopEntry(id);
    if (entry.isEmpty())
        return std::nullopt;
    const QSettings desktop(entry, QSettings::IniFormat);
    return AppInfo{id, desktop.value(QStringLiteral("Desktop Entry/Name")).toString(), {}};
}

std::optional<AppInfo> XdgOpen::applicationForExtension(const QString&) const
{
    return std::nullopt;
}

std::optional<AppInfo> XdgOpen::application(const QString&) const
{
    return std::nullopt;
}

std::optional<std::int32_t> XdgOpen::runningProcess(const QString&) const
{
    return std::nullopt;
}

std::optional<std::int32_t> XdgOpen::frontmostProcess() const
{
    return std::nullopt;
}

std::optional<AppInfo> XdgOpen::runningApplication(std::int32_t pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const QString proc = QStringLiteral("/proc/") + QString::number(pid);
    if (!QFileInfo(proc).isDir())
        return std::nullopt;
    QFile comm(proc + QStringLiteral("/comm"));
    QString name;
    if (comm.open(QIODevice::ReadOnly))
        name = QString::fromUtf8(comm.read(64)).trimmed();
    // The exe link may be unreadable, as for another user's process; the executable is then empty
    // and the answer still stands.
    return AppInfo{{}, name, QFileInfo(proc + QStringLiteral("/exe")).symLinkTarget()};
}

bool XdgOpen::open(const QUrl& url, std::function<void(bool)> opened)
{
    const bool started =
        applicationForURL(url) &&
        QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    if (opened) {
        // Queued even on failure, so the callback never runs inside open(). It reports whether
        // xdg-open was started, which is all that is known here.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [opened = std::move(opened), started] { opened(started); }, Qt::QueuedConnection);
    }
    return started;
}

bool XdgOpen::open(const QUrl&, const AppInfo&)
{
    return false;
}

bool XdgOpen::launch(const AppInfo&)
{
    return false;
}

void XdgOpen::beep() {}

} // namespace purrlot
