#pragma once

#include "core/session/Session.h"
#include "core/session/TrackedSession.h"

#include <QStringList>
#include <vector>

namespace purrlot::test {

// The sessions' ids in order, as assertions compare them.
inline QStringList ids(const std::vector<Session>& sessions)
{
    QStringList out;
    for (const Session& s : sessions)
        out << s.id;
    return out;
}

inline QStringList ids(const std::vector<TrackedSession>& sessions)
{
    QStringList out;
    for (const TrackedSession& t : sessions)
        out << t.id();
    return out;
}

} // namespace purrlot::test
