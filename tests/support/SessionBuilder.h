#pragma once

#include "core/session/Session.h"

#include <QAnyStringView>
#include <optional>

namespace purrlot::test {

// A session with the fields most tests care about; the rest at their defaults.
inline Session session(QAnyStringView id, SessionStatus status = SessionStatus::idle,
                       Date startedAt = Date{0}, QAnyStringView provider = u"claude-code")
{
    Session s;
    s.providerID = provider.toString();
    s.id = id.toString();
    s.status = status;
    s.startedAt = startedAt;
    return s;
}

// A session known by its key (provider and id) and, when given, its folder; the rest at
// their defaults.
inline Session keyed(QAnyStringView provider, QAnyStringView id,
                     std::optional<QString> folder = std::nullopt)
{
    Session s = session(id, SessionStatus::idle, Date{0}, provider);
    s.workingDirectory = std::move(folder);
    return s;
}

// An idle session that finished at the given moment.
inline Session finished(QAnyStringView id, Date at)
{
    return session(id, SessionStatus::idle, at);
}

} // namespace purrlot::test
