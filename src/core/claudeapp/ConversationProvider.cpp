/*
 * Serves chats and Claude Design conversations with one class: the kind chosen at construction
 * sets the id, the name and which conversations are kept. Both kinds read the same list of
 * conversations, so a cache can be handed in and shared between providers. Board and history each
 * filter that list in their own way, then convert through session(). focus() tries the app's link
 * before the general route.
 */
#include "core/claudeapp/ConversationProvider.h"

#include "core/claudeapp/ClaudeAppCache.h"

#include <QUrl>
#include <limits>

namespace purrlot {

std::shared_ptr<ConversationProvider::Cache> ConversationProvider::makeCache(const QString& root,
                                                                             Cache::Options options)
{
    options.spacing = 5;
    // The board keeps the last conversations seen while the app's files show none.
    options.emptyIsBelievedAfter = std::numeric_limits<double>::infinity();
    return Cache::create(std::move(options), [root] { return ClaudeConversations::read(root); });
}

// Without a given cache the provider makes its own. That one is built from m_root, since the
// parameter has been moved from, so m_root must be initialised before m_cache.
ConversationProvider::ConversationProvider(Kind kind, QString root, Options options,
                                           std::shared_ptr<Cache> cache)
    : m_kind(kind), m_root(std::move(root)), m_options(std::move(options)),
      m_cache(cache ? std::move(cache) : makeCache(m_root))
{
}

QString ConversationProvider::id() const
{
    return m_kind == Kind::design ? QStringLiteral("claude-design") : QStringLiteral("claude-chat");
}

QString ConversationProvider::name() const
{
    return m_kind == Kind::design ? QStringLiteral("Claude Design")
                                  : QStringLiteral("Claude chats");
}

Date ConversationProvider::now() const
{
    return m_options.now ? m_options.now() : Date::now();
}

// Compares two yes-or-no answers, so a conversation belongs to exactly one kind. One with no
// artifact type, or with a type other than design, counts as a chat.
bool ConversationProvider::isMine(const Conversation& conversation) const
{
    return conversation.isDesign() == (m_kind == Kind::design);
}

ProviderSnapshot ConversationProvider::read()
{
    const Date cutoff = m_options.cutoff ? m_options.cutoff() : Date::distantPast();
    // The time is taken once, so that one read judges every status against the same moment.
    return {sessions(cutoff, m_cache->current(), now()), true};
}

std::vector<Session> ConversationProvider::sessions(Date cutoff,
                                                    const std::vector<Conversation>& conversations,
                                                    Date now) const
{
    std::vector<Session> out;
    for (const Conversation& c : conversations) {
        // Archived conversations are left off the board only; history() keeps them and marks them.
        if (c.isArchived || !isMine(c))
            continue;
        const OptionalDate since = c.since();
        // A conversation that moved exactly at the cutoff is left out, as is one without any date.
        if (!since || !(*since > cutoff))
            continue;
        if (std::optional<Session> s = session(c, now))
            out.push_back(std::move(*s));
    }
    return out;
}

// Gives nothing when the conversation has no settled, updated or activity moment, because the
// start, status and activity times all rest on it.
std::optional<Session> ConversationProvider::session(const Conversation& c, Date now) const
{
    const OptionalDate since = c.since();
    if (!since)
        return std::nullopt;
    Session s;
    s.providerID = id();
    s.id = c.id;
    s.title = c.name;
    s.host = SessionHost::desktop;
    s.status = c.status(now);
    s.waitingFor = c.needsInputKind;
    // The conversation carries no creation time, so its latest moment stands in for the start, and
    // moves on with it.
    s.startedAt = *since;
    s.statusUpdatedAt = since;
    s.hostSessionID = c.sessionID;
    s.workSessionID = c.workspaceSessionID;
    s.readAt = c.readAt;
    s.titleIsDerived = true;
    s.lastActivityAt = since;
    return s;
}

std::vector<HistoricSession> ConversationProvider::history()
{
    const Date moment = now();
    std::vector<HistoricSession> out;
    for (const Conversation& c : m_cache->cachedItems()) {
        if (!isMine(c))
            continue;
        const std::optional<Session> s = session(c, moment);
        if (!s)
            continue;
        out.push_back(HistoricSession::make({
            .session = *s,
            .isRunning = s->status != SessionStatus::idle,
            .isArchived = c.isArchived,
            .titleIsReal = s->title && !s->title->isEmpty(),
        }));
    }
    return out;
}

QStringList ConversationProvider::watchPaths() const
{
    const auto folders = ClaudeAppCache::searchDirectories(m_root);
    return {folders[0], folders[1]};
}

FileStream::Reach ConversationProvider::watchReach(const QString& path) const
{
    return ClaudeAppCache::watchReach(path);
}

// The prefix of the hosting session's id picks the area: "cse_12" gives /cowork/cse_12 and
// "session_12" gives /code/session_12. With no host, or one with another prefix, the link stays
// /chat/ with the conversation's own id.
QString ConversationProvider::link(const Session& session)
{
    QString area = QStringLiteral("chat");
    QString target = session.id;
    if (const std::optional<QString>& host = session.hostSessionID) {
        if (host->startsWith(u"session_") || host->startsWith(u"cshk_")) {
            area = QStringLiteral("code");
            target = *host;
        } else if (host->startsWith(u"cse_")) {
            area = QStringLiteral("cowork");
            target = *host;
        }
    }
    // One path segment, whatever the id holds.
    return QStringLiteral("claude://") + ClaudeAppCache::webHost() + u'/' + area + u'/' +
           QString::fromLatin1(QUrl::toPercentEncoding(target));
}

void ConversationProvider::focus(const Session& session)
{
    // Both callbacks are optional, and calling an empty one would throw, hence the tests. The
    // general route runs only when no application took the link.
    if (m_options.askClaude && m_options.askClaude(link(session)))
        return;
    if (m_options.reveal)
        m_options.reveal(session);
}

} // namespace purrlot
