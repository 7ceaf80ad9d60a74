#pragma once

#include "core/base/BackgroundRead.h"
#include "core/base/Date.h"
#include "core/claudeapp/ClaudeConversations.h"
#include "core/session/SessionProvider.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

// The Claude desktop app's conversations on the board: one instance shows Claude Design
// conversations, another the ordinary chats. Reads nothing itself: its conversations come
// from a background-read cache of the app's files, which the two instances of one folder
// share, so that one read serves both. Main thread only, except the cache's re-reads.
class ConversationProvider final : public SessionProvider {
public:
    enum class Kind { design, chat };
    using Conversation = ClaudeConversations::Conversation;
    using Cache = BackgroundRead<Conversation>;

    struct Options {
        // The earliest moment a conversation may have moved and still be on the board; the
        // distant past when absent.
        std::function<Date()> cutoff;
        // The moment states are worked out at; the wall clock when absent.
        std::function<Date()> now;
        // Hands a claude: link to the app; true when an application took it.
        std::function<bool(const QString& link)> askClaude;
        // Brings a session forward by the general route, when the app cannot.
        std::function<QString(const Session&)> reveal;
    };

    // A cache of the conversations below `root`: re-read at most every 5 s, never emptied by
    // an empty read. `options` may bring a clock, a queue and an announcement for tests.
    static std::shared_ptr<Cache> makeCache(const QString& root, Cache::Options options = {});

    // Reads nothing. Without a cache the provider makes one of its own for `root`.
    ConversationProvider(Kind kind, QString root, Options options,
                         std::shared_ptr<Cache> cache = nullptr);

    QString id() const override;
    QString name() const override;
    ProviderSnapshot read() override;
    QStringList watchPaths() const override;
    FileStream::Reach watchReach(const QString& path) const override;
    void focus(const Session& session) override;
    // Every cached conversation of this kind, archived ones included; never starts a read.
    std::vector<HistoricSession> history() override;

    Kind kind() const { return m_kind; }
    const QString& root() const { return m_root; }

    // The board's sessions of this kind among `conversations`: not archived and active
    // after `cutoff`.
    std::vector<Session> sessions(Date cutoff, const std::vector<Conversation>& conversations,
                                  Date now) const;
    // The session of one conversation; none without an activity moment.
    std::optional<Session> session(const Conversation& conversation, Date now) const;
    // The claude: link that opens the session in the app.
    static QString link(const Session& session);

private:
    bool isMine(const Conversation& conversation) const;
    Date now() const;

    const Kind m_kind;
    const QString m_root;
    const Options m_options;
    const std::shared_ptr<Cache> m_cache;
};

} // namespace purrlot
