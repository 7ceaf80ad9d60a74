#pragma once

#include "core/session/HistoricSession.h"
#include "core/session/Session.h"
#include "core/system/FileStream.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace purrlot {

// What one read of a source returns.
struct ProviderSnapshot {
    std::vector<Session> sessions;
    bool degraded = false; // the source's own mark; the model uses only the sessions

    bool operator==(const ProviderSnapshot&) const = default;
};

// A source of sessions. The model drives every source through this interface alone, on the
// main thread; a source whose data is slow to get answers from a cache refreshed elsewhere.
class SessionProvider {
public:
    virtual ~SessionProvider() = default;

    // Stable identifier: the providerID of its sessions and its settings key.
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    // The current sessions; never fails (a source that cannot read returns what it has).
    virtual ProviderSnapshot read() = 0;
    // Folders whose changes should make the model read again.
    virtual QStringList watchPaths() const { return {}; }
    // How far a watch on one of watchPaths() needs to reach: as far as this source reads.
    virtual FileStream::Reach watchReach(const QString& path) const
    {
        (void)path;
        return {};
    }
    // Brings the session's own window forward.
    virtual void focus(const Session& session) { (void)session; }
    // Current and past sessions for search; by default the current read.
    virtual std::vector<HistoricSession> history();
};

} // namespace purrlot
