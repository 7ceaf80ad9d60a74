#include "core/session/Session.h"

namespace purrlot {

QString toString(SessionHost host)
{
    switch (host) {
    case SessionHost::vsCode:
        return QStringLiteral("vsCode");
    case SessionHost::desktop:
        return QStringLiteral("desktop");
    case SessionHost::terminal:
        return QStringLiteral("terminal");
    case SessionHost::t3Code:
        return QStringLiteral("t3Code");
    case SessionHost::other:
        break;
    }
    return QStringLiteral("other");
}

QString toString(SessionStatus status)
{
    switch (status) {
    case SessionStatus::busy:
        return QStringLiteral("busy");
    case SessionStatus::idle:
        return QStringLiteral("idle");
    case SessionStatus::waiting:
        break;
    }
    return QStringLiteral("waiting");
}

template <> std::optional<SessionHost> fromString<SessionHost>(QStringView text)
{
    for (SessionHost host : {SessionHost::vsCode, SessionHost::desktop, SessionHost::terminal,
                             SessionHost::t3Code, SessionHost::other}) {
        if (text == toString(host))
            return host;
    }
    return std::nullopt;
}

template <> std::optional<SessionStatus> fromString<SessionStatus>(QStringView text)
{
    for (SessionStatus status : {SessionStatus::busy, SessionStatus::idle, SessionStatus::waiting}) {
        if (text == toString(status))
            return status;
    }
    return std::nullopt;
}

Date Session::finishedAt() const
{
    const Date base = statusUpdatedAt.value_or(startedAt);
    if (lastActivityAt && *lastActivityAt >= base)
        return *lastActivityAt;
    return base;
}

std::optional<QString> Session::pairedID() const
{
    if (workSessionID)
        return workSessionID;
    if (hostSessionID)
        return hostSessionID;
    if (providerID == u"claude-cowork" || providerID == u"claude-code-remote")
        return id;
    return std::nullopt;
}

Session Session::adoptingTitle(const std::optional<QString>& newTitle) const
{
    Session copy = *this;
    copy.title = newTitle;
    copy.titleIsDerived = false;
    return copy;
}

Session Session::adoptingReadTime(OptionalDate time) const
{
    if (!time)
        return *this;
    if (*time > readAt.value_or(Date::distantPast())) {
        Session copy = *this;
        copy.readAt = time;
        return copy;
    }
    return *this;
}

} // namespace purrlot
