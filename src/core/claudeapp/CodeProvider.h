#pragma once

#include "core/base/BackgroundRead.h"
#include "core/base/Date.h"
#include "core/claudeapp/ClaudeCodeSessions.h"
#include "core/session/SessionProvider.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace purrlot {

// The Claude Code sessions that the Claude desktop app runs itself. Reads nothing itself: the
// app's list comes from a background-read cache, so that the board's read never waits for the
// app's files after the first time. Main thread only, except the cache's re-reads.
class CodeProvider final : public SessionProvider {
public:
    using RemoteSession = ClaudeCodeSessions::RemoteSession;
    using Cache = BackgroundRead<RemoteSession>;

    static inline const QString providerID = QStringLiteral("claude-code-remote");

    // The app's files may show no sessions for a moment while it rewrites them: an empty read
    // is believed only this long after the last one that found sessions.
    static constexpr double emptyIsBelievedAfter = 90;

    struct Options {
        // The earliest moment a session may have moved and still be on the board; the distant
        // past when absent.
        std::function<Date()> cutoff;
        // Hands a claude: link to the app; true when an application took it.
        std::function<bool(const QString& link)> askClaude;
        // Brings a session forward by the general route, when the app cannot.
        std::function<QString(const Session&)> reveal;
    };

    // Reads nothing. `cache` may bring a clock, a queue and an announcement for tests; the
    // spacing and the empty rule are the provider's own.
    CodeProvider(QString root, Options options, Cache::Options cache = {});

    QString id() const override { return providerID; }
    QString name() const override { return QStringLiteral("Code in the Claude app"); }
    ProviderSnapshot read() override;
    QStringList watchPaths() const override;
    FileStream::Reach watchReach(const QString& path) const override;
    void focus(const Session& session) override;
    // Every cached session that has a date; never starts a read.
    std::vector<HistoricSession> history() override;

    const QString& root() const { return m_root; }

    // The board's sessions among `remote`: those that moved after `cutoff`.
    static std::vector<Session> sessions(Date cutoff, const std::vector<RemoteSession>& remote);
    // The claude: link that opens the session in the app.
    static QString link(const Session& session);

private:
    const QString m_root;
    const Options m_options;
    const std::shared_ptr<Cache> m_cache;
};

} // namespace purrlot
