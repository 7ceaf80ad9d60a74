/*
 * Finds, describes and starts desktop applications from .desktop entries, mimeapps.list files and
 * the MIME database, and finds running ones through the proc folder. Lookups by identifier go
 * through mapping(), which turns the program's own ids into desktop ids and executable names,
 * while installed() drops entries that are hidden or have no command. open(), launch() and
 * startProgram() all start programs through m_start, and execArguments() builds the argument list
 * when a desktop entry supplies the command. Files are read anew for each question, so a change on
 * disk shows at the next call.
 */
#include "platform/xdg/LinuxWorkspace.h"

#include "core/base/ForeignFile.h"
#include "platform/linux/ProcFiles.h"
#include "platform/linux/ProcProcessTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QMimeDatabase>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace purrlot {

namespace {

// Desktop entries and mimeapps.list files are a few KiB; anything far larger is not one.
constexpr qint64 configFileLimit = 1024 * 1024;

using Groups = LinuxWorkspace::Groups;

// Unreadable or oversized files have no groups.
Groups readGroups(const QString& path)
{
    ForeignFile file(path);
    if (!file.isOpen() || file.size() > configFileLimit)
        return {};
    // As much as the file holds: a buffer of the whole limit for every entry read is waste.
    const std::optional<QByteArray> bytes = file.readAt(0, std::uint64_t(file.size()));
    if (!bytes)
        return {};
    return LinuxWorkspace::parseGroups(*bytes);
}

// Relative items are dropped, and the fallback steps in only when nothing is left: "/a::b:/c"
// gives /a and /c, while "b" alone gives the fallback.
QStringList pathList(const QByteArray& variable, const QStringList& fallback)
{
    const QString value = qEnvironmentVariable(variable.constData());
    QStringList list;
    for (const QString& item : value.split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(item))
            list.append(item);
    return list.isEmpty() ? fallback : list;
}

QString folderVariable(const QByteArray& variable, const QString& fallback)
{
    const QString value = qEnvironmentVariable(variable.constData());
    // An unset variable is an empty string, which is not an absolute path, so it takes the
    // fallback as a relative one does.
    return QDir::isAbsolutePath(value) ? value : fallback;
}

// One application under the identifier this program uses for it. Both lists are tried in order, so
// the preferred name stands first. Executables are bare file names, since they are compared with
// file names and searched for on the PATH.
struct KnownApp {
    const char16_t* id;
    QStringList desktopIDs;
    QStringList executables;
};

const std::vector<KnownApp>& knownApps()
{
    static const std::vector<KnownApp> apps = {
        {u"com.t3tools.t3code",
         {QStringLiteral("t3code.desktop"), QStringLiteral("t3-code.desktop")},
         {QStringLiteral("t3code"), QStringLiteral("t3-code")}},
        {u"com.anthropic.claudefordesktop",
         {QStringLiteral("claude-desktop.desktop"), QStringLiteral("claude.desktop")},
         {QStringLiteral("claude-desktop")}},
        {u"com.microsoft.VSCode",
         {QStringLiteral("code.desktop"), QStringLiteral("visual-studio-code.desktop")},
         {QStringLiteral("code")}},
        {u"com.microsoft.VSCodeInsiders",
         {QStringLiteral("code-insiders.desktop")},
         {QStringLiteral("code-insiders")}},
        {u"com.todesktop.230313mzl4w4u92",
         {QStringLiteral("cursor.desktop")},
         {QStringLiteral("cursor")}},
        {u"com.exafunction.windsurf",
         {QStringLiteral("windsurf.desktop")},
         {QStringLiteral("windsurf")}},
        {u"com.vscodium",
         {QStringLiteral("codium.desktop"), QStringLiteral("vscodium.desktop")},
         {QStringLiteral("codium")}},
    };
    return apps;
}

// The program's identifier for a desktop entry: the mapped one, else the desktop id itself.
QString idOfDesktopEntry(const QString& desktopID)
{
    for (const KnownApp& app : knownApps())
        if (app.desktopIDs.contains(desktopID))
            return QString::fromUtf16(app.id);
    return desktopID;
}

// The first `limit` bytes of a small /proc file; empty when it cannot be read.
QByteArray readProcFile(const QString& path, std::size_t limit)
{
    QByteArray bytes(qsizetype(limit), Qt::Uninitialized);
    // Files under /proc report a size of 0, so the buffer is made as large as the limit and then
    // cut to what was read.
    const std::optional<std::size_t> used =
        ProcFiles::readInto(QFile::encodeName(path), bytes.data(), limit);
    if (!used)
        return {};
    bytes.truncate(qsizetype(*used));
    return bytes;
}

} // namespace

LinuxWorkspace::Folders LinuxWorkspace::fromEnvironment()
{
    const QString home = QDir::homePath();
    Folders folders;
    folders.configHome = folderVariable("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    folders.configDirs = pathList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    folders.dataHome = folderVariable("XDG_DATA_HOME", home + QStringLiteral("/.local/share"));
    folders.dataDirs = pathList("XDG_DATA_DIRS",
                                {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    // The order is kept because it sets the precedence in mimeappsFiles(). Lower case is what the
    // file names use: "ubuntu:GNOME" leads to ubuntu-mimeapps.list, then gnome-mimeapps.list.
    for (const QString& desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        folders.desktops.append(desktop.toLower());
    return folders;
}

// Starts a program that outlives this one and shares none of its standard streams. True says that
// the process started, not that it did its work.
bool LinuxWorkspace::startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

LinuxWorkspace::Mapping LinuxWorkspace::mapping(const QString& id)
{
    for (const KnownApp& app : knownApps())
        if (id == QString::fromUtf16(app.id))
            return {app.desktopIDs, app.executables};
    // Empty lists tell the callers that the id is not in the table, and they then treat it as a
    // desktop id.
    return {};
}

LinuxWorkspace::LinuxWorkspace(Folders folders, Starter start, std::function<void()> beep,
                               FrontmostSource frontmost)
    : m_folders(std::move(folders)), m_start(std::move(start)), m_beep(std::move(beep)),
      m_frontmost(std::move(frontmost))
{
}

// Most important folder first: an entry in the user's data folder takes the place of a system
// entry with the same id.
QStringList LinuxWorkspace::applicationFolders() const
{
    QStringList folders{m_folders.dataHome + QStringLiteral("/applications")};
    for (const QString& dir : m_folders.dataDirs)
        folders.append(dir + QStringLiteral("/applications"));
    return folders;
}

// Lists the files in falling precedence, whether or not they exist; readGroups() gives no groups
// for a missing one. In each folder the desktop-specific files come before the general one, and
// configuration folders come before application folders.
QStringList LinuxWorkspace::mimeappsFiles() const
{
    QStringList files;
    const auto add = [&](const QString& folder) {
        for (const QString& desktop : m_folders.desktops)
            files.append(folder + u'/' + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    };
    add(m_folders.configHome);
    for (const QString& dir : m_folders.configDirs)
        add(dir);
    for (const QString& folder : applicationFolders())
        add(folder);
    return files;
}

std::optional<LinuxWorkspace::Entry> LinuxWorkspace::entry(const QString& desktopID) const
{
    // The id becomes part of a path, so one with a slash could lead outside the application
    // folders and is refused.
    if (!desktopID.endsWith(QStringLiteral(".desktop")) || desktopID.contains(u'/') ||
        desktopID.startsWith(u'.'))
        return std::nullopt;
    // The first folder that holds the id decides, even when that entry hides the application.
    for (const QString& folder : applicationFolders()) {
        const QString path = folder + u'/' + desktopID;
        if (!QFileInfo(path).isFile())
            continue;
        const Groups groups = readGroups(path);
        const auto group = groups.constFind(QStringLiteral("Desktop Entry"));
        // A file without the group also ends the search; later folders are not tried for the same
        // id.
        if (group == groups.constEnd())
            return std::nullopt;
        Entry found;
        found.desktopID = desktopID;
        found.path = path;
        found.name = group->value(QStringLiteral("Name"));
        found.exec = group->value(QStringLiteral("Exec"));
        found.mimeTypes = listValue(group->value(QStringLiteral("MimeType")));
        // An entry without a Type counts as an application. Links and directories are marked
        // hidden, so installed() drops them along with the entries that hide themselves.
        found.hidden =
            group->value(QStringLiteral("Hidden")) == u"true" ||
            group->value(QStringLiteral("Type"), QStringLiteral("Application")) != u"Application";
        return found;
    }
    return std::nullopt;
}

std::optional<LinuxWorkspace::Entry> LinuxWorkspace::installed(const QString& desktopID) const
{
    std::optional<Entry> found = entry(desktopID);
    if (!found || found->hidden || found->exec.isEmpty())
        return std::nullopt;
    return found;
}

AppInfo LinuxWorkspace::info(const Entry& entry) const
{
    // Expanded without a target, just to learn the program: a command of "/opt/My App/run" in
    // quotes followed by %U gives /opt/My App/run. If the command cannot be split, the executable
    // stays empty.
    const std::optional<QStringList> arguments = execArguments(entry.exec, std::nullopt);
    AppInfo app;
    app.id = idOfDesktopEntry(entry.desktopID);
    app.name = entry.name.isEmpty() ? entry.desktopID : entry.name;
    app.executable = arguments && !arguments->isEmpty() ? arguments->first() : QString();
    return app;
}

std::optional<QString> LinuxWorkspace::defaultDesktopID(const QString& mimeType) const
{
    if (const std::optional<Entry> found = defaultEntry(mimeType))
        return found->desktopID;
    return std::nullopt;
}

// The entry is handed back as it was read: reading it again could find it changed or gone.
std::optional<LinuxWorkspace::Entry> LinuxWorkspace::defaultEntry(const QString& mimeType) const
{
    // Grows as the files go by, so a removal takes effect only on less important files and the
    // later steps. Each file's own defaults and additions are read before its removals. If the
    // user's file removes a.desktop and a system file names it as the default, the system default
    // is skipped.
    QSet<QString> removed;
    QStringList added;
    for (const QString& file : mimeappsFiles()) {
        const Groups groups = readGroups(file);
        for (const QString& id :
             listValue(groups.value(QStringLiteral("Default Applications")).value(mimeType))) {
            if (removed.contains(id))
                continue;
            // A default that is not installed is passed over, and the next one in the list gets
            // its turn.
            if (std::optional<Entry> found = installed(id))
                return found;
        }
        for (const QString& id :
             listValue(groups.value(QStringLiteral("Added Associations")).value(mimeType)))
            if (!removed.contains(id))
                added.append(id);
        for (const QString& id :
             listValue(groups.value(QStringLiteral("Removed Associations")).value(mimeType)))
            removed.insert(id);
    }
    // Additions wait until every file has been searched for a default, so a default in the last
    // file still wins over an addition in the first.
    for (const QString& id : added)
        if (std::optional<Entry> found = installed(id))
            return found;
    // Any installed application that says it handles the type.
    for (const QString& folder : applicationFolders()) {
        // Sorted by name, because the order in which a folder lists its files is arbitrary and the
        // answer would otherwise vary between machines.
        QStringList names =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name);
        for (const QString& id : names) {
            if (removed.contains(id))
                continue;
            std::optional<Entry> found = installed(id);
            // An id is taken from the first folder that holds it.
            if (found && found->path == folder + u'/' + id && found->mimeTypes.contains(mimeType))
                return found;
        }
    }
    return std::nullopt;
}

std::optional<AppInfo> LinuxWorkspace::applicationForURL(const QUrl& url) const
{
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // A local file goes by its MIME type. Any other URL goes by the pseudo-type under which link
    // handlers register, so the scheme https asks for x-scheme-handler/https.
    QString mimeType;
    if (url.isLocalFile())
        mimeType = QMimeDatabase().mimeTypeForFile(url.toLocalFile()).name();
    else
        mimeType = QStringLiteral("x-scheme-handler/") + url.scheme().toLower();
    const std::optional<Entry> found = defaultEntry(mimeType);
    if (!found)
        return std::nullopt;
    return info(*found);
}

std::optional<AppInfo> LinuxWorkspace::applicationForExtension(const QString& extension) const
{
    if (extension.isEmpty() || extension.contains(u'/'))
        return std::nullopt;
    // The name is made up and no such file need exist, since MatchExtension looks at the name
    // alone. An unknown extension yields the database's default type, which says nothing about the
    // application and is refused below.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(QStringLiteral("file.") + extension,
                                                           QMimeDatabase::MatchExtension);
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    const std::optional<Entry> found = defaultEntry(type.name());
    if (!found)
        return std::nullopt;
    return info(*found);
}

std::optional<AppInfo> LinuxWorkspace::application(const QString& id) const
{
    const Mapping known = mapping(id);
    QStringList desktopIDs = known.desktopIDs;
    // An id outside the table is taken as a desktop id, with or without its suffix: both "foo" and
    // "foo.desktop" look for foo.desktop.
    if (desktopIDs.isEmpty())
        desktopIDs.append(
            id.endsWith(QStringLiteral(".desktop")) ? id : id + QStringLiteral(".desktop"));
    for (const QString& desktopID : desktopIDs) {
        if (const std::optional<Entry> found = installed(desktopID)) {
            AppInfo app = info(*found);
            // info() fills in the id that belongs to the desktop entry. Putting the caller's own
            // back means that a question about "foo" is answered with "foo", not "foo.desktop".
            app.id = id;
            return app;
        }
    }
    // Installed without a desktop entry (a tarball on the PATH).
    for (const QString& executable : known.executables) {
        const QString path = QStandardPaths::findExecutable(executable);
        if (!path.isEmpty())
            return AppInfo{id, executable, path};
    }
    return std::nullopt;
}

std::optional<std::int32_t> LinuxWorkspace::runningProcess(const QString& id) const
{
    // Collects the file names the application may run under: those in the table, and the program
    // its installed entry starts. With no name to look for, there is no point in scanning the
    // processes.
    QSet<QString> names;
    for (const QString& executable : mapping(id).executables)
        names.insert(executable);
    if (const std::optional<AppInfo> app = application(id); app && !app->executable.isEmpty())
        names.insert(QFileInfo(app->executable).fileName());
    if (names.isEmpty())
        return std::nullopt;

    // Applications run many processes; the one started first stands for the application. Pids
    // wrap around, so the smallest is not always the oldest: it only breaks ties.
    std::optional<std::pair<std::uint64_t, std::int32_t>> first;
    const uid_t me = ::getuid();
    const QStringList entries = QDir(m_folders.proc).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        bool numeric = false;
        const int pid = name.toInt(&numeric);
        if (!numeric || pid <= 0)
            continue;
        const QString folder = m_folders.proc + u'/' + name;
        struct stat info {};
        // Only processes of this user count. One that ended after the listing fails the stat call
        // and is skipped too.
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_uid != me)
            continue;
        // The program as started (argv[0]) and the executable it runs.
        const QByteArray cmdline = readProcFile(folder + QStringLiteral("/cmdline"), 4096);
        // The arguments are separated by NUL bytes, so what stands before the first one is the
        // program.
        const QString program = QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')));
        const QString exe = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
        // Either name may match: argv[0] can keep the name of a symbolic link the program was
        // started through, while the exe link names the file behind it.
        if (names.contains(QFileInfo(program).fileName()) ||
            (!exe.isEmpty() && names.contains(QFileInfo(exe).fileName()))) {
            const std::optional<ProcProcessTable::Stat> stat =
                ProcProcessTable::parseStat(readProcFile(folder + QStringLiteral("/stat"), 4096));
            // One whose start cannot be read (gone by now) counts as the latest.
            const std::uint64_t started = stat && stat->pid == pid
                                              ? stat->startTicks
                                              : std::numeric_limits<std::uint64_t>::max();
            // Pairs compare by start time first and by pid second, so {500, 900} comes before
            // {700, 12}.
            const std::pair<std::uint64_t, std::int32_t> key{started, pid};
            if (!first || key < *first)
                first = key;
        }
    }
    if (!first)
        return std::nullopt;
    return first->second;
}

// Describes the process by its pid, whether or not it is a known application. A pid without a
// folder under proc gives nothing.
std::optional<AppInfo> LinuxWorkspace::runningApplication(std::int32_t pid) const
{
    if (pid <= 0)
        return std::nullopt;
    const QString folder = m_folders.proc + u'/' + QString::number(pid);
    if (!QFileInfo(folder).isDir())
        return std::nullopt;
    const QString exe = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
    const QByteArray cmdline = readProcFile(folder + QStringLiteral("/cmdline"), 4096);
    const QString program =
        QFileInfo(QString::fromLocal8Bit(cmdline.left(cmdline.indexOf('\0')))).fileName();
    const QString exeName = QFileInfo(exe).fileName();
    for (const KnownApp& app : knownApps()) {
        if (app.executables.contains(exeName) || app.executables.contains(program)) {
            const QString id = QString::fromUtf16(app.id);
            // A known application that runs without being found installed is still described, with
            // the names taken from the process itself.
            return application(id).value_or(
                AppInfo{id, program.isEmpty() ? exeName : program, exe});
        }
    }
    // The kernel's short name for the process ends in a line break, hence the trimming. The empty
    // id in the result marks a process that is not in the table.
    const QString name =
        QString::fromUtf8(readProcFile(folder + QStringLiteral("/comm"), 64)).trimmed();
    return AppInfo{QString(), name, exe};
}

std::optional<std::int32_t> LinuxWorkspace::frontmostProcess() const
{
    if (!m_frontmost)
        return std::nullopt;
    return m_frontmost();
}

bool LinuxWorkspace::open(const QUrl& url, std::function<void(bool)> opened)
{
    // Only a link something handles is passed on, so that xdg-open never falls back to
    // guessing (a browser for an unknown scheme).
    if (!applicationForURL(url))
        return false;
    const bool started = m_start(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
    // The callback goes through the application's event loop instead of running inside this call.
    // It learns whether xdg-open was started, not whether the link was opened, and it is not
    // called for a link refused above.
    if (opened) {
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [opened = std::move(opened), started] { opened(started); },
                Qt::QueuedConnection);
    }
    return started;
}

bool LinuxWorkspace::open(const QUrl& url, const AppInfo& app)
{
    if (!url.isValid())
        return false;
    return startWith(app, url);
}

bool LinuxWorkspace::launch(const AppInfo& app)
{
    return startWith(app, std::nullopt);
}

bool LinuxWorkspace::startProgram(const QString& program, const QStringList& arguments)
{
    return m_start(program, arguments);
}

// Starts the application, with the target if there is one. An installed desktop entry is preferred
// to the bare executable, because its command may carry options the application needs.
bool LinuxWorkspace::startWith(const AppInfo& app, const std::optional<QUrl>& target)
{
    std::optional<QStringList> arguments;
    QStringList desktopIDs = mapping(app.id).desktopIDs;
    if (desktopIDs.isEmpty() && app.id.endsWith(QStringLiteral(".desktop")))
        desktopIDs.append(app.id);
    for (const QString& desktopID : desktopIDs) {
        if (const std::optional<Entry> found = installed(desktopID)) {
            // The first installed entry decides. If its command cannot be split, the arguments
            // stay unset and the executable below is used instead.
            arguments = execArguments(found->exec, target);
            break;
        }
    }
    if (!arguments) {
        if (app.executable.isEmpty())
            return false;
        arguments = QStringList{app.executable};
        // A local file is passed as a plain path, as a command line expects; anything else as an
        // encoded URL.
        if (target)
            arguments->append(target->isLocalFile() ? target->toLocalFile()
                                                    : target->toString(QUrl::FullyEncoded));
    }
    if (arguments->isEmpty())
        return false;
    const QString program = arguments->takeFirst();
    return m_start(program, *arguments);
}

void LinuxWorkspace::beep()
{
    if (m_beep)
        m_beep();
}

// Reads the group and key format shared by desktop entries and mimeapps.list files. Comments,
// lines without a key and lines before the first group header are dropped, and a group that
// appears twice is merged into one.
LinuxWorkspace::Groups LinuxWorkspace::parseGroups(QByteArrayView bytes)
{
    Groups groups;
    QString group;
    for (const QString& raw : QString::fromUtf8(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.sliced(1, line.size() - 2);
            continue;
        }
        // Only the first equals sign separates, so "Exec=env A=1 app" gives the key Exec and the
        // value "env A=1 app".
        const qsizetype equals = line.indexOf(u'=');
        if (equals <= 0 || group.isEmpty())
            continue;
        const QString key = line.first(equals).trimmed();
        // Translated keys such as Name[de] are left out, so names come out in their untranslated
        // form.
        if (key.contains(u'['))
            continue;
        QHash<QString, QString>& members = groups[group];
        // When a key is repeated within a group, the first value stays.
        if (!members.contains(key))
            members.insert(key, line.sliced(equals + 1).trimmed());
    }
    return groups;
}

// Splits a semicolon-separated value, where a closing semicolon adds no empty item: "a.desktop;
// b.desktop;" gives two ids.
QStringList LinuxWorkspace::listValue(const QString& value)
{
    QStringList items;
    for (const QString& item : value.split(u';', Qt::SkipEmptyParts)) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            items.append(trimmed);
    }
    return items;
}

// Turns the Exec line of a desktop entry into a program and its arguments. The line is split
// before the field codes are expanded, so a path with spaces put in for %f remains one argument.
// Gives nothing when a quote is left open or no argument remains.
std::optional<QStringList> LinuxWorkspace::execArguments(const QString& exec,
                                                         const std::optional<QUrl>& target)
{
    // Split by the desktop entry rules: spaces separate, double quotes group, and inside
    // quotes a backslash escapes one of " ` $ \.
    QStringList words;
    QString word;
    // Kept apart from the word's text so that a pair of empty quotes still counts as an argument,
    // although it adds no characters.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (quoted) {
            // The character after a backslash is taken as it stands, so an escaped quote does not
            // end the quoted part. Outside quotes a backslash is an ordinary character.
            if (c == u'\\' && i + 1 < exec.size()) {
                word += exec.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inWord = true;
        } else if (c == u' ' || c == u'\t') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted)
        return std::nullopt;
    if (inWord)
        words.append(word);

    QStringList arguments;
    // Empty unless the target is a local file. %f and %F then fall back to the link, so an
    // application that asks for a file still receives a remote target.
    const QString file = target && target->isLocalFile() ? target->toLocalFile() : QString();
    const QString link = target ? target->toString(QUrl::FullyEncoded) : QString();
    for (const QString& w : words) {
        // A field code standing alone becomes its whole argument, or none.
        if (w.size() == 2 && w.at(0) == u'%') {
            // Without a target, "app --new %U" becomes just app and --new, with no empty argument
            // at the end. Codes not handled here, such as %i, vanish in the same way.
            const QChar code = w.at(1);
            if ((code == u'f' || code == u'F') && target)
                arguments.append(file.isEmpty() ? link : file);
            else if ((code == u'u' || code == u'U') && target)
                arguments.append(link);
            else if (code == u'%')
                arguments.append(QStringLiteral("%"));
            continue;
        }
        QString expanded;
        for (qsizetype i = 0; i < w.size(); ++i) {
            // Expands codes inside a longer word: with the file /tmp/a b, "--file=%f" becomes the
            // single argument "--file=/tmp/a b", and without a target it becomes "--file=". A
            // percent sign at the very end has no code after it and is kept.
            if (w.at(i) == u'%' && i + 1 < w.size()) {
                const QChar code = w.at(++i);
                if (code == u'%')
                    expanded += u'%';
                else if ((code == u'f' || code == u'F') && target)
                    expanded += file.isEmpty() ? link : file;
                else if ((code == u'u' || code == u'U') && target)
                    expanded += link;
                continue;
            }
            expanded += w.at(i);
        }
        arguments.append(expanded);
    }
    // Reached with an empty line, or with one that held only codes that expand to nothing.
    // Returning no list spares the callers an empty one, so the first item can be taken as the
    // program.
    if (arguments.isEmpty())
        return std::nullopt;
    return arguments;
}

} // namespace purrlot
