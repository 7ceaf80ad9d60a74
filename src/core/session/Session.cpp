/*
 * Derives a session's finish time and pairing id, and makes altered copies that leave the original
 * as it was.
 */
#include "core/session/Session.h"

namespace purrlot {

Date Session::finishedAt() const
{
    const Date base = statusUpdatedAt.value_or(startedAt);
    // An activity before the base is ignored: a status change at 150 and an activity at 140 give
    // 150.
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
    // Sized at compile time: every merge of the search index asks this of every record.
    static constexpr QStringView cowork = u"claude-cowork";
    static constexpr QStringView remote = u"claude-code-remote";
    if (providerID == cowork || providerID == remote)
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
    // A missing read time counts as the distant past, so a later one replaces it; an equal or
    // earlier one changes nothing.
    if (*time > readAt.value_or(Date::distantPast())) {
        Session copy = *this;
        copy.readAt = time;
        return copy;
    }
    return *this;
}

} // namespace purrlot
