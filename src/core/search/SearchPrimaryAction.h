#pragma once

#include "core/search/SearchRoute.h"
#include "core/base/Clock.h"
#include "core/claudecode/T3Code.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchRefusal.h"
#include "core/session/Liveness.h"

#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace purrlot {

// What the search panel does for Return, a click on a result or the footer's button: opens a
// current session, hands a Claude app session to the app, or, for a past Claude Code session,
// first asks the registry whether it has really ended, so that nothing that may still run is
// started twice. Acts on the world only through its effects. Main thread only; at most one
// check is in flight.
class SearchPrimaryAction {
public:
    // The registry's verdict and the transcript's last modification; runs on the main thread.
    using Answer = std::function<void(const RegistryCheck& registry, OptionalDate modified)>;

    struct Effects {
        // Closes the panel, then runs the continuation.
        std::function<void(std::function<void()> then)> close;
        // Brings the session's window forward.
        std::function<void(const Session& session)> open;
        // Asks the Claude app to continue the session; true when the request was sent.
        std::function<bool(const SearchEntry& entry, const QString& claudeAppID)> reopenInClaude;
        // Resumes the ended session in a terminal.
        std::function<void(const SearchEntry& entry, SearchRoute route)> resume;
        // Asks, off the main thread, whether the session still runs.
        std::function<void(const SearchEntry& entry, Answer answer)> check;
        // Whether the Claude app can be asked to open links.
        std::function<bool()> claudeAppIsHere;
        std::function<T3Code::Reach()> t3Code;
        // Tells the user why nothing happens.
        std::function<void(SearchRefusal refusal)> refuse;
        std::function<void()> beep;
        // A line of the debug log.
        std::function<void(const QString& line)> log;
    };

    SearchPrimaryAction(Effects effects, const Clock& clock);
    SearchPrimaryAction(const SearchPrimaryAction&) = delete;
    SearchPrimaryAction& operator=(const SearchPrimaryAction&) = delete;

    // The primary action for the entry; without a route, the entry's own route.
    void perform(const SearchEntry& entry, std::optional<SearchRoute> route = std::nullopt);
    // Drops the answer of the check in flight: the panel closed.
    void cancel() { m_checking.reset(); }
    bool isChecking() const { return m_checking.has_value(); }

private:
    void answered(const RegistryCheck& registry, OptionalDate modified, const SearchEntry& entry,
                  SearchRoute route, const QUuid& token, const QString& said);
    void reopen(const SearchEntry& entry, const QString& said);
    void openSession(const Session& session);
    // The start of every log line: the source, a short session id and the route.
    static QString describe(const SearchEntry& entry, SearchRoute route);

    Effects m_effects;
    const Clock& m_clock;
    std::optional<QUuid> m_checking;
    // Answers hold this weakly, so one that arrives after the action has gone is ignored.
    std::shared_ptr<SearchPrimaryAction*> m_self;
};

} // namespace purrlot
