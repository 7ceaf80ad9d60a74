// Opening a session and the search snapshot.
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/model/DemoSessions.h"
#include "core/model/PurrlotModel.h"

namespace purrlot {

namespace {

const QString missing = QStringLiteral("—");

} // namespace

void PurrlotModel::open(const Session& session)
{
    // Demo sessions leave here, before the acknowledgement, the focus call and the refresh, so
    // opening one only writes a log line.
    if (session.providerID == DemoSessions::providerID) {
        PurrlotLog::note(QStringLiteral("open demo '") + session.title.value_or(session.id) +
                         QStringLiteral("': nothing to open"));
        return;
    }
    // PurrlotState compares this time with the finish time on its next update. An idle session
    // that finished at 100 and is opened at 150 is no longer done and becomes recent or stale by
    // its age. An id that is not tracked is ignored.
    m_state.acknowledge(session.id, now());
    // The callback may be unset, which logs ax=false. The value only goes into the log line and
    // does not gate the focus call.
    const bool trusted = m_services.accessibilityTrusted && m_services.accessibilityTrusted();
    PurrlotLog::note(QStringLiteral("open ") + session.providerID + u' ' + session.id +
                     QStringLiteral(" '") + session.title.value_or(QString()) +
                     QStringLiteral("' host=") + toString(session.host) +
                     QStringLiteral(" editor=") +
                     (session.editorProcessID ? QString::number(*session.editorProcessID)
                                              : missing) +
                     QStringLiteral(" cwd=") + session.workingDirectory.value_or(missing) +
                     QStringLiteral(" ax=") +
                     (trusted ? QStringLiteral("true") : QStringLiteral("false")));
    // Only the first provider with the matching id is asked to focus. When none matches, nothing
    // is focused and the refresh still runs.
    for (const std::shared_ptr<SessionProvider>& provider : m_providers) {
        if (provider->id() == session.providerID) {
            provider->focus(session);
            break;
        }
    }
    refresh();
}

bool PurrlotModel::reopenInClaude(const Session& session, const QString& localID)
{
    m_state.acknowledge(session.id, now());
    // An unset callback counts as not sent, so the caller gets false in that case too. The session
    // stays acknowledged whichever way this turns out.
    const bool sent = m_services.reopenInClaude && m_services.reopenInClaude(localID);
    PurrlotLog::note(QStringLiteral("open ") + session.providerID + u' ' + session.id +
                     QStringLiteral(" '") + session.title.value_or(QString()) +
                     QStringLiteral("' host=") + toString(session.host) +
                     QStringLiteral(" route=claude-app local=") + localID +
                     QStringLiteral(" cwd=") + session.workingDirectory.value_or(missing) +
                     QStringLiteral(" sent=") + (sent ? QStringLiteral("true") : QStringLiteral("false")));
    return sent;
}

SearchSnapshot PurrlotModel::searchSnapshot(Date moment)
{
    SearchSnapshot snapshot;
    snapshot.board = m_sessions;
    snapshot.hidden = m_hidden;
    snapshot.nicknames = m_nicknames;
    snapshot.demo = DemoSessions::isOn(*m_services.settings);
    snapshot.takenAt = moment;
    for (const std::shared_ptr<SessionProvider>& provider : m_providers) {
        // A disabled source adds neither its id nor its history to the snapshot.
        if (!isEnabled(*m_services.settings, provider->id()))
            continue;
        snapshot.enabled.insert(provider->id());
        // Demo mode still lists the enabled sources, but no provider is asked for its history, so
        // histories stays empty.
        if (!snapshot.demo)
            snapshot.histories.insert(provider->id(), provider->history());
    }
    return snapshot;
}

} // namespace purrlot
