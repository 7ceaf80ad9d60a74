/*
 * Turns the app's Claude Code sessions, as a background cache holds them, into board sessions and
 * history entries, and opens one of them in the app on request. read() and history() share the
 * conversion in sessions() and differ in the cutoff and in how they ask the cache. focus() tries
 * the app's own link first and the general route second.
 */
#include "core/claudeapp/CodeProvider.h"

#include "core/base/PurrlotLog.h"
#include "core/claudeapp/ClaudeAppCache.h"

#include <QUrl>

namespace purrlot {

namespace {

// The caller's clock, queue and the like pass through, while the spacing and the empty rule are
// overwritten whatever they held. The reader keeps its own copy of the root, so it needs nothing
// from the provider.
std::shared_ptr<CodeProvider::Cache> makeCache(const QString& root,
                                               CodeProvider::Cache::Options options)
{
    options.spacing = 5;
    options.emptyIsBelievedAfter = CodeProvider::emptyIsBelievedAfter;
    return CodeProvider::Cache::create(std::move(options),
                                       [root] { return ClaudeCodeSessions::read(root); });
}

} // namespace

// The cache is built from m_root, as the parameter has been moved from by then; m_root must stay
// declared before m_cache.
CodeProvider::CodeProvider(QString root, Options options, Cache::Options cache)
    : m_root(std::move(root)), m_options(std::move(options)),
      m_cache(makeCache(m_root, std::move(cache)))
{
}

ProviderSnapshot CodeProvider::read()
{
    const Date cutoff = m_options.cutoff ? m_options.cutoff() : Date::distantPast();
    return {sessions(cutoff, m_cache->current()), true};
}

std::vector<Session> CodeProvider::sessions(Date cutoff, const std::vector<RemoteSession>& remote)
{
    std::vector<Session> out;
    for (const RemoteSession& r : remote) {
        const OptionalDate moment = r.since();
        // Strictly later: with a cutoff of 100, a moment of 100 is dropped and 101 kept. A session
        // without a date is dropped whatever the cutoff.
        if (!moment || !(*moment > cutoff))
            continue;
        Session s;
        s.providerID = providerID;
        s.id = r.id;
        s.title = r.title;
        s.host = SessionHost::desktop;
        s.status = r.status();
        s.startedAt = r.createdAt.value_or(*moment);
        s.statusUpdatedAt = moment;
        s.readAt = r.readAt();
        s.titleIsDerived = true;
        s.branch = r.branch;
        s.lastActivityAt = moment;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<HistoricSession> CodeProvider::history()
{
    std::vector<HistoricSession> out;
    for (const Session& s : sessions(Date::distantPast(), m_cache->cachedItems())) {
        out.push_back(HistoricSession::make({
            .session = s,
            .isRunning = s.status != SessionStatus::idle,
            .titleIsReal = s.title && !s.title->isEmpty(),
        }));
    }
    return out;
}

QStringList CodeProvider::watchPaths() const
{
    const auto folders = ClaudeAppCache::searchDirectories(m_root);
    // Taken by index, so the search list must hold at least two folders.
    return {folders[0], folders[1]};
}

FileStream::Reach CodeProvider::watchReach(const QString& path) const
{
    return ClaudeAppCache::watchReach(path);
}

// An id "a/b" ends the link as /code/a%2Fb, so its slash cannot start another segment.
QString CodeProvider::link(const Session& session)
{
    // One path segment, whatever the id holds.
    return QStringLiteral("claude://") + ClaudeAppCache::webHost() + QStringLiteral("/code/") +
           QString::fromLatin1(QUrl::toPercentEncoding(session.id));
}

void CodeProvider::focus(const Session& session)
{
    if (m_options.askClaude && m_options.askClaude(link(session))) {
        PurrlotLog::note(QStringLiteral("focus ") + session.id +
                         QStringLiteral(": asked Claude for code/") + session.id);
        return;
    }
    PurrlotLog::note(QStringLiteral("focus ") + session.id +
                     QStringLiteral(": no code route, falling back"));
    if (m_options.reveal)
        m_options.reveal(session);
}

} // namespace purrlot
