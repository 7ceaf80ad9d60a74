#pragma once

#include "core/base/Date.h"
#include "core/base/EnumStrings.h"
#include "core/base/MaybeText.h"
#include "core/base/SharedPart.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace purrlot {

// Where a session runs.
enum class SessionHost { vsCode, desktop, terminal, t3Code, other };
// What a source says a session is doing: working, finished its turn, or waiting for the user.
enum class SessionStatus { busy, idle, waiting };

template <>
inline constexpr auto rawStrings<SessionHost> =
    std::to_array<RawString<SessionHost>>({{SessionHost::vsCode, u"vsCode"},
                                           {SessionHost::desktop, u"desktop"},
                                           {SessionHost::terminal, u"terminal"},
                                           {SessionHost::t3Code, u"t3Code"},
                                           {SessionHost::other, u"other"}});
template <>
inline constexpr auto rawStrings<SessionStatus> =
    std::to_array<RawString<SessionStatus>>({{SessionStatus::busy, u"busy"},
                                             {SessionStatus::idle, u"idle"},
                                             {SessionStatus::waiting, u"waiting"}});

struct SessionLabel;

// One agent session as a source reports it. Sources build fresh values on every read;
// nothing changes a Session in place.
struct Session {
    QString providerID;
    QString id;
    MaybeText title;
    MaybeText workingDirectory;
    SessionHost host = SessionHost::other;
    SessionStatus status = SessionStatus::idle;
    MaybeText waitingFor;
    Date startedAt;
    MaybeDate statusUpdatedAt;
    std::optional<std::int32_t> processID;
    MaybeText hostSessionID;
    MaybeText workSessionID;
    std::optional<std::int32_t> editorProcessID;
    MaybeDate readAt;
    bool titleIsDerived = false;
    MaybeText branch;
    MaybeDate lastActivityAt;

    bool operator==(const Session&) const = default;

    // The session key: provider id, ":" and session id. Hidden, highlights and pins use it.
    // Shares the id's characters where the id was made as the tail of its key.
    QString key() const
    {
        if (std::optional<QString> shared = withSharedHead(providerID, u':', id))
            return *std::move(shared);
        return providerID + u':' + id;
    }

    // The moment the session last did something: the later of its last activity and its last
    // status change (or its start, when the source gives no status time).
    Date finishedAt() const;

    // The id that pairs this session with its counterpart in another source.
    std::optional<QString> pairedID() const;

    // A copy named by someone other than the source: the title given, not derived.
    Session adoptingTitle(const std::optional<QString>& newTitle) const;

    // A copy that takes the given read time when it is later than the one it has.
    Session adoptingReadTime(OptionalDate time) const;

    // The label tiles and menus show when the user has named nothing (SessionLabel.cpp).
    SessionLabel label() const;
    // A few letters that say where the session runs (SessionLabel.cpp).
    QString hostBadge() const;
};

} // namespace purrlot
