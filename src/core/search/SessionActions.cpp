/*
 * Carries out what the search panel asks for a row: finding the terminal and the Claude app
 * through the desktop's handlers, checking on a session, resuming it and wording its button. The
 * check does its slow reading on the global thread pool and hands its answer back through the
 * application's event loop. Resuming goes in two steps, writing a script and then having the
 * terminal run it, and stops at the first that fails. The label and the copyable command depend on
 * their arguments alone.
 */
#include "core/search/SessionActions.h"

#include "core/actions/ResumeCommand.h"
#include "core/base/PurrlotLog.h"
#include "core/claudeapp/ClaudeAppCache.h"
#include "core/search/SearchCopy.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThreadPool>

namespace purrlot {

SessionActions::SessionActions(Workspace& workspace, ScriptTerminal& terminal, const Clock& clock,
                               QString scriptsFolder, RegistryLookup registry)
    : m_workspace(workspace), m_terminal(terminal), m_clock(clock),
      m_scriptsFolder(std::move(scriptsFolder)), m_registry(std::move(registry))
{
}

SessionActions::Terminal SessionActions::terminal() const
{
    // Asks which application opens "command" files; no answer, or any application other than
    // iTerm, counts as Terminal.
    const std::optional<AppInfo> app =
        m_workspace.applicationForExtension(QStringLiteral("command"));
    if (app && app->id == u"com.googlecode.iterm2")
        return Terminal::iTerm;
    return Terminal::terminal;
}

bool SessionActions::claudeAppIsHere() const
{
    // Strict parsing makes a malformed address invalid instead of quietly repairing it, and an
    // invalid one counts as the app not being here.
    const QUrl probe(QStringLiteral("claude://") + ClaudeAppCache::webHost() + u'/',
                     QUrl::StrictMode);
    return probe.isValid() && m_workspace.applicationForURL(probe).has_value();
}

void SessionActions::check(const SearchEntry& entry, Answer answer) const
{
    // The task takes copies of all it needs and does not capture `this`, so neither the entry nor
    // this object has to outlive it. It is `mutable` so that the answer can be moved on.
    QThreadPool::globalInstance()->start([registry = m_registry, id = entry.session->id,
                                          transcript = entry.transcript(),
                                          answer = std::move(answer)]() mutable {
        // An empty lookup reads as uncertain, since calling an empty `std::function` would throw.
        const RegistryCheck found = registry ? registry(id) : RegistryCheck::uncertain();
        OptionalDate modified;
        if (transcript) {
            const QDateTime time = QFileInfo(*transcript).lastModified();
            // A file that is missing has no valid time; the date then stays unset, just as for an
            // entry without a transcript.
            if (time.isValid())
                modified = Date::fromUnixMillis(double(time.toMSecsSinceEpoch()));
        }
        // Queued on the application object, the answer runs in that object's thread once its event
        // loop gets to it, never inside `check` itself.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [found, modified, answer = std::move(answer)] { answer(found, modified); },
            Qt::QueuedConnection);
    });
}

void SessionActions::resume(const SearchEntry& entry, Terminal terminal)
{
    // Shared by the two ways of ending up without a script: an entry with no folder, and a script
    // that could not be written.
    const auto failed = [this] {
        PurrlotLog::note(QStringLiteral("search: resume failed (no script)"));
        m_workspace.beep();
    };
    if (!entry.folder())
        return failed();
    const Result<QString, QString> script =
        ResumeCommand::write(*entry.folder(), entry.session->id, m_scriptsFolder, m_clock.now());
    if (!script)
        return failed();
    // Every terminal here is asked the same way; the word in the log names the one asked for.
    if (!m_terminal.run(script.value())) {
        // A script exists here but was not run, so the "no script" note would be wrong; the user
        // just hears the beep.
        m_workspace.beep();
        return;
    }
    PurrlotLog::note(
        QStringLiteral("search: resume (") +
        (terminal == Terminal::iTerm ? QStringLiteral("iterm") : QStringLiteral("terminal")) +
        u')');
}

QString SessionActions::label(SearchRoute route, Terminal terminal)
{
    switch (route) {
    case SearchRoute::open:
        return QStringLiteral("Open ↩");
    case SearchRoute::openInClaude:
    case SearchRoute::reopenInClaude:
        return QStringLiteral("Open in Claude ↩");
    case SearchRoute::openInVSCode:
        return QStringLiteral("Open in VS Code ↩");
    case SearchRoute::resume:
        return QStringLiteral("Resume in ") +
               (terminal == Terminal::iTerm ? QStringLiteral("iTerm")
                                            : QStringLiteral("Terminal")) +
               QStringLiteral(" ↩");
    // This route and `noT3Code` have nothing to open, so they give the same sentence the footer
    // shows as its message.
    case SearchRoute::folderGone:
        return SearchCopy::folderGone();
    case SearchRoute::openInT3Code:
        return QStringLiteral("Open in T3 Code ↩");
    case SearchRoute::switchToT3Code:
        return QStringLiteral("Switch to T3 Code ↩");
    case SearchRoute::noT3Code:
        return SearchCopy::noT3Code();
    }
    // Reached only by a value outside the listed routes; with no default case, a compiler can warn
    // when a new route is left out.
    return {};
}

std::optional<QString> SessionActions::command(const SearchEntry& entry)
{
    // A session that is running or on the board has not ended, and T3 Code sessions are ruled out
    // by name in addition to the family test.
    if (!SearchSources::isClaudeCode(entry.source) || entry.source == SearchSource::t3Code ||
        entry.isRunning || entry.isOnBoard)
        return std::nullopt;
    // Unlike `resume`, this does not insist on a folder: it is passed on as it is, even when
    // unset.
    return ResumeCommand::copyable(entry.folder(), entry.session->id);
}

} // namespace purrlot
