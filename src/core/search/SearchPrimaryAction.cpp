/*
 * Carries out the route chosen for a search entry: it opens the session, refuses with a reason, or
 * has the registry checked first. Routes that need no check are settled inside perform; the other
 * three leave a token in m_checking and finish in answered once the reply comes. While that token
 * is set, a further perform is only logged and beeped at. Opening, reopening and resuming are
 * handed to the close effect as its continuation, so they follow the panel's closing.
 */
#include "core/search/SearchPrimaryAction.h"

#include "core/search/SearchSource.h"

namespace purrlot {

namespace {

QString routeName(SearchRoute route)
{
    // There is no default case, so a compiler that warns about unhandled enumerators points here
    // when a route is added.
    switch (route) {
    case SearchRoute::open:
        return QStringLiteral("open");
    case SearchRoute::openInClaude:
        return QStringLiteral("openInClaude");
    case SearchRoute::reopenInClaude:
        return QStringLiteral("reopenInClaude");
    case SearchRoute::openInVSCode:
        return QStringLiteral("openInVSCode");
    case SearchRoute::resume:
        return QStringLiteral("resume");
    case SearchRoute::folderGone:
        return QStringLiteral("folderGone");
    case SearchRoute::openInT3Code:
        return QStringLiteral("openInT3Code");
    case SearchRoute::switchToT3Code:
        return QStringLiteral("switchToT3Code");
    case SearchRoute::noT3Code:
        return QStringLiteral("noT3Code");
    }
    return {};
}

// Enough of a session id to tell sessions apart in the log: a prefix such as "local_" and
// eight characters after it.
QString shortID(const QString& id)
{
    // Only the first underscore counts: "local_1234567890" has it at 5, so 5 + 1 + 8 = 14
    // characters stay, "local_12345678". Without one the first 8 stay, and a shorter id is kept
    // whole.
    const qsizetype underscore = id.indexOf(u'_');
    return id.left(underscore < 0 ? 8 : underscore + 1 + 8);
}

} // namespace

// m_self owns a small cell holding this pointer, not the action itself. The cell goes with the
// action, which is what makes lock() fail in a late reply. The clock is kept by reference and must
// outlive the action.
SearchPrimaryAction::SearchPrimaryAction(Effects effects, const Clock& clock)
    : m_effects(std::move(effects)), m_clock(clock),
      m_self(std::make_shared<SearchPrimaryAction*>(this))
{
}

QString SearchPrimaryAction::describe(const SearchEntry& entry, SearchRoute route)
{
    return QStringLiteral("search: open ") + toString(entry.source) + u' ' +
           shortID(entry.session->id) + QStringLiteral(" (") + routeName(route) + u')';
}

void SearchPrimaryAction::perform(const SearchEntry& entry, std::optional<SearchRoute> given)
{
    SearchRoute route;
    // A given route is taken as it is; the effects are asked what is available only when the route
    // has to be worked out.
    if (given) {
        route = *given;
    } else {
        const bool claudeAppIsHere = m_effects.claudeAppIsHere();
        route = SearchRoutes::of(entry, SearchRoutes::reopensVSCodeSessions, claudeAppIsHere,
                                 m_effects.t3Code());
    }
    const QString said = describe(entry, route);

    // Tested before the switch, so even a route that needs no check is dropped while one is in
    // flight.
    if (m_checking) {
        m_effects.log(said + QStringLiteral(": dropped (still checking the last one)"));
        m_effects.beep();
        return;
    }

    switch (route) {
    case SearchRoute::open:
    case SearchRoute::openInClaude:
        // A Claude app session cannot be shown without the app, even from the board.
        if (!SearchSources::isClaudeCode(entry.source) && !m_effects.claudeAppIsHere()) {
            m_effects.log(said + QStringLiteral(": refused (no Claude app)"));
            m_effects.refuse(SearchRefusal::noClaudeApp);
            return;
        }
        m_effects.log(said + QStringLiteral(": opened"));
        openSession(entry.session);
        return;
    case SearchRoute::openInT3Code:
    case SearchRoute::switchToT3Code:
        m_effects.log(said + QStringLiteral(": opened"));
        openSession(entry.session);
        return;
    case SearchRoute::folderGone:
        m_effects.log(said + QStringLiteral(": refused (folder gone)"));
        m_effects.refuse(SearchRefusal::folderGone);
        return;
    case SearchRoute::noT3Code:
        m_effects.log(said + QStringLiteral(": refused (no T3 Code)"));
        m_effects.refuse(SearchRefusal::noT3Code);
        return;
    // These three would start the session again, so they leave the switch and go on to the check.
    case SearchRoute::reopenInClaude:
    case SearchRoute::openInVSCode:
    case SearchRoute::resume:
        break;
    }

    // A past session: make sure it has ended before anything starts it again. The panel stays
    // open meanwhile.
    m_effects.log(said + QStringLiteral(": checking it has ended"));
    // A fresh token for each check: after cancel and another perform, the older reply carries a
    // token that no longer matches.
    const QUuid token = QUuid::createUuid();
    // Set before the check is asked for, so a reply that came at once would still match.
    m_checking = token;
    const std::weak_ptr<SearchPrimaryAction*> self = m_self;
    // The entry, route and log text are captured by copy, as the caller's references may be gone
    // when the reply comes.
    m_effects.check(entry, [self, entry, route, token, said](const RegistryCheck& registry,
                                                             OptionalDate modified) {
        if (const std::shared_ptr<SearchPrimaryAction*> action = self.lock())
            (*action)->answered(registry, modified, entry, route, token, said);
    });
}

void SearchPrimaryAction::answered(const RegistryCheck& registry, OptionalDate modified,
                                   const SearchEntry& entry, SearchRoute route, const QUuid& token,
                                   const QString& said)
{
    // An empty m_checking compares unequal to any token, so this catches a cancelled check as well
    // as one replaced by a newer check.
    if (m_checking != token) {
        m_effects.log(said + QStringLiteral(": dropped (the panel closed while checking)"));
        return;
    }
    // Cleared before the outcome is chosen, so after a refusal the next perform is accepted.
    m_checking.reset();

    // Comes before the reopen route is looked at, so a session found running is opened whatever
    // the route. The registry's session is shown, not the entry's.
    if (registry.kind == RegistryCheck::Kind::running && registry.session) {
        m_effects.log(said + QStringLiteral(": opened (running after all)"));
        openSession(*registry.session);
        return;
    }
    // The Claude app knows whether its own session still runs; neither an uncertain registry
    // nor a fresh transcript holds a reopen back.
    if (route == SearchRoute::reopenInClaude) {
        reopen(entry, said);
        return;
    }

    // The time is read when the reply arrives, not when the check began.
    const Liveness liveness = Liveness::decide(registry, modified, m_clock.now());
    switch (liveness.kind) {
    case Liveness::Kind::live:
        if (liveness.session) {
            m_effects.log(said + QStringLiteral(": opened (running after all)"));
            openSession(*liveness.session);
            return;
        }
        // Running, but without the session to show: never start a second copy.
        [[fallthrough]];
    case Liveness::Kind::possiblyLive:
        m_effects.log(said + QStringLiteral(": refused (possibly running)"));
        m_effects.refuse(SearchRefusal::possiblyLive);
        return;
    case Liveness::Kind::ended:
        break;
    }
    // Only openInVSCode and resume get this far, so two wordings are enough.
    m_effects.log(said + (route == SearchRoute::openInVSCode ? QStringLiteral(": reopened")
                                                             : QStringLiteral(": resumed")));
    // Copies the resume effect rather than capturing this, so the continuation does not depend on
    // the action still being there.
    m_effects.close([resume = m_effects.resume, entry, route] { resume(entry, route); });
}

void SearchPrimaryAction::reopen(const SearchEntry& entry, const QString& said)
{
    if (!entry.claudeAppID()) {
        m_effects.log(said + QStringLiteral(": dropped (no Claude app id)"));
        m_effects.beep();
        return;
    }
    m_effects.close([reopenInClaude = m_effects.reopenInClaude, log = m_effects.log, entry,
                     id = *entry.claudeAppID(), said] {
        // Whether the request was sent is known only here, after closing, so the log effect is
        // copied along with the rest.
        if (reopenInClaude(entry, id))
            log(said + QStringLiteral(": opened in Claude"));
        else
            log(said + QStringLiteral(": dropped (the link could not be sent)"));
    });
}

void SearchPrimaryAction::openSession(const Session& session)
{
    m_effects.close([open = m_effects.open, session] { open(session); });
}

} // namespace purrlot
