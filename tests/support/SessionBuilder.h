#pragma once

#include "core/session/Session.h"

namespace purrlot::test {

// A session with the fields most tests care about; the rest at their defaults.
inline Session session(const QString& id, SessionStatus status, Date startedAt = Date{0},
                       const QString& provider = QStringLiteral("claude-code"))
{
    Session s;
    s.providerID = provider;
    s.id = id;
    s.status = status;
    s.startedAt = startedAt;
    return s;
}

// An idle session that finished at the given moment.
inline Session finished(const QString& id, Date at)
{
    Session s = session(id, SessionStatus::idle, at);
    return s;
}

} // namespace purrlot::test
