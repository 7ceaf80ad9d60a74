/*
 * Tells T3 Code's own runs from the user's, finds the two ids a thread link needs, and brings a
 * session forward with them. The thread id comes from a process's environment through
 * ThreadReader, the environment id from a file under the home folder through EnvironmentCache.
 * Both caches look up under their lock, let go of it for the slow read and take it again to store,
 * so two threads may make the same read at once and the later result stays. reveal tries the link
 * first, then falls back to the application or to a window.
 */
#include "core/claudecode/T3Code.h"

#include "core/session/SessionIDs.h"
#include "core/base/ForeignFile.h"
#include "core/base/PathText.h"
#include "core/base/PurrlotLog.h"
#include "core/session/Session.h"
#include "core/system/Workspace.h"

namespace purrlot::T3Code {

namespace {

// The environment id file is a UUID and a line feed; nothing longer is read.
constexpr std::uint64_t environmentFileLimit = 256;

} // namespace

bool isOwnRun(const std::optional<QString>& entrypoint, const std::optional<QString>& name,
              const std::optional<QString>& folder, const QString& home)
{
    // The name alone settles it, so a title run is recognised even when its folder is unknown.
    if (name && name->startsWith(titleRunPrefix))
        return true;
    if (!folder)
        return false;
    if (lastPathComponent(*folder).startsWith(titleRunPrefix))
        return true;
    // A folder under ~/.t3 is not enough by itself: a session there with another entry point, or
    // none, still counts as the user's. The qualified name is needed because the parameter hides
    // the constant.
    if (!entrypoint || *entrypoint != T3Code::entrypoint)
        return false;
    // Trailing slashes would spoil the comparison below: "/home/ann/" has to give "/home/ann/.t3",
    // not "/home/ann//.t3".
    QStringView base = home;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    const QString t3Folder = base.toString() + QStringLiteral("/.t3");
    // The added slash keeps a sibling such as "/home/ann/.t3-notes" from matching as a prefix.
    return *folder == t3Folder || folder->startsWith(t3Folder + u'/');
}

std::optional<QString> threadID(const std::optional<QByteArray>& value)
{
    if (!value)
        return std::nullopt;
    QString text = QString::fromUtf8(*value);
    if (!SessionIDs::isUUID(text))
        return std::nullopt;
    return text;
}

ThreadReader::ThreadReader(Read read, SameProcess isSameProcess)
    : m_read(std::move(read)), m_isSameProcess(std::move(isSameProcess))
{
}

std::optional<QString> ThreadReader::threadID(std::int32_t pid, Date startedAt)
{
    // The start time is part of the key because the system reuses process ids: a new process under
    // an old id misses the cache and is read afresh.
    const Sighting sighting{pid, startedAt.seconds};
    {
        const std::lock_guard guard(m_lock);
        const auto it = m_known.constFind(sighting);
        if (it != m_known.constEnd())
            return *it;
    }
    std::optional<QString> answer = m_read ? m_read(pid) : std::nullopt;
    if (!answer) {
        // Only the process id is logged, not the value that was read.
        PurrlotLog::note(
            QStringLiteral("T3 Code session, pid %1: no thread id in its environment").arg(pid));
    } else if (!m_isSameProcess || !m_isSameProcess(pid, startedAt)) {
        // The check has to follow the read: the process may have ended and its id passed to
        // another while the environment was being read, and the answer would then belong to a
        // stranger. Without a checker no answer is accepted.
        PurrlotLog::note(
            QStringLiteral(
                "T3 Code session, pid %1: another process by the time it was read; not used")
                .arg(pid));
        answer.reset();
    }
    const std::lock_guard guard(m_lock);
    // An empty answer is stored as well, so a process without a thread id is not read again until
    // keep drops its sighting.
    m_known.insert(sighting, answer);
    return answer;
}

void ThreadReader::keep(const QSet<std::int32_t>& pids)
{
    const std::lock_guard guard(m_lock);
    // Only the id is compared, so a sighting with an older start time stays for as long as its id
    // is in the set.
    m_known.removeIf([&](decltype(m_known)::iterator it) { return !pids.contains(it.key().pid); });
}

ThreadReader::Read threadOfProcess(ReadVariable read)
{
    return
        [read = std::move(read)](std::int32_t pid) { return threadID(read(pid, threadVariable)); };
}

EnvironmentCache& EnvironmentCache::shared()
{
    // Allocated once and not deleted, so the cache can still be used while static objects are
    // being destroyed at exit.
    static auto* const cache = new EnvironmentCache;
    return *cache;
}

std::optional<QString> EnvironmentCache::id(const QString& path)
{
    // Taken before the file is read: if the file changes in between, the stored stamp is already
    // out of date and the next call reads again.
    const std::optional<ForeignFile::Stamp> stamp = ForeignFile::stamp(path);
    if (!stamp)
        return std::nullopt;
    {
        const std::lock_guard guard(m_lock);
        const auto it = m_known.constFind(path);
        if (it != m_known.constEnd() && it->stamp == *stamp)
            return it->id;
    }
    std::optional<QString> id;
    ForeignFile file(path);
    if (file.isOpen()) {
        const std::optional<QByteArray> bytes = file.readAt(0, environmentFileLimit);
        if (bytes && !bytes->isEmpty()) {
            const QString trimmed = QString::fromUtf8(*bytes).trimmed();
            if (SessionIDs::isUUID(trimmed))
                id = trimmed;
        }
    }
    const std::lock_guard guard(m_lock);
    // Replaces the entry of an older stamp. A file without a usable id is remembered as nothing,
    // which also spares reading it again.
    m_known.insert(path, Known{*stamp, id});
    return id;
}

QString environmentFile(const QString& home)
{
    return home + QStringLiteral("/.t3/userdata/environment-id");
}

std::optional<QString> environmentID(const QString& home)
{
    return EnvironmentCache::shared().id(environmentFile(home));
}

std::optional<QUrl> threadURL(const std::optional<QString>& environment,
                              const std::optional<QString>& thread)
{
    // Checked before the link is put together, so neither id can bring in a slash or a query that
    // would change its shape.
    if (!environment || !thread || !SessionIDs::isUUID(*environment) ||
        !SessionIDs::isUUID(*thread))
        return std::nullopt;
    const QUrl url(QString::fromUtf16(threadLinkPrefix) + *environment + u'/' + *thread,
                   QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

bool openThread(Workspace& workspace, const std::optional<QString>& thread,
                const std::optional<QString>& environment)
{
    const std::optional<QUrl> url = threadURL(environment, thread);
    return url && workspace.open(*url);
}

Reach reach(const Workspace& workspace, const QString& home)
{
    // Asks whether any application handles the link scheme, without opening anything. Even then
    // threads are in reach only with an environment id, since every thread link contains one.
    const QUrl probe(QString::fromUtf16(probeLink), QUrl::StrictMode);
    if (probe.isValid() && workspace.applicationForURL(probe))
        return environmentID(home) ? Reach::threads : Reach::appOnly;
    return workspace.application(QString::fromUtf16(bundleID)) ? Reach::appOnly : Reach::missing;
}

std::optional<QString> bringForward(Workspace& workspace)
{
    const QString id = QString::fromUtf16(bundleID);
    const std::optional<AppInfo> app = workspace.application(id);
    // Asked before the launch, as afterwards "activated" and "started" could no longer be told
    // apart.
    const bool running = workspace.runningProcess(id).has_value();
    if (!app)
        return running ? std::optional<QString>(QStringLiteral("found ") + id +
                                                QStringLiteral(" running but no way to start it"))
                       : std::nullopt;
    // Starting an application that already runs brings its window forward.
    if (!workspace.launch(*app))
        return QStringLiteral("could not start ") + id;
    return (running ? QStringLiteral("activated ") : QStringLiteral("started ")) + id;
}

QString reveal(Workspace& workspace, const Session& session, const std::optional<QString>& threadID,
               const QString& home, const std::function<QString(const Session&)>& windowReveal)
{
    const std::optional<QString> environment = environmentID(home);
    QString reason;
    if (threadID) {
        // Success here means that the link was handed over, not that the thread is showing. Eight
        // characters of the id are enough to recognise it in the log.
        if (openThread(workspace, threadID, environment))
            return QStringLiteral("asked T3 Code to open thread ") + threadID->left(8);
        reason = environment ? QStringLiteral("nothing opens t3code:// links")
                             : QStringLiteral("no T3 Code environment id");
    } else {
        reason = QStringLiteral("no thread id");
    }
    // Without a process there is no window to look for, so the application itself is brought up.
    // The reason the link failed leads the text in either case.
    if (!session.processID) {
        const std::optional<QString> done = bringForward(workspace);
        return reason + QStringLiteral("; ") +
               done.value_or(QStringLiteral("T3 Code isn't installed"));
    }
    const QString revealed = windowReveal
                                 ? windowReveal(session)
                                 : QStringLiteral("no window focus for ") + toString(session.host);
    return reason + QStringLiteral("; ") + revealed;
}

} // namespace purrlot::T3Code
