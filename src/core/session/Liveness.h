#pragma once

#include "core/base/Date.h"
#include "core/session/Session.h"

#include <optional>

namespace purrlot {

// What the Claude Code registry says of one session.
struct RegistryCheck {
    enum class Kind { running, uncertain, notRunning };
    Kind kind = Kind::notRunning;
    std::optional<Session> session; // the running session, for `running`

    static RegistryCheck running(Session s) { return {Kind::running, std::move(s)}; }
    static RegistryCheck uncertain() { return {Kind::uncertain, std::nullopt}; }
    static RegistryCheck notRunning() { return {Kind::notRunning, std::nullopt}; }
    bool operator==(const RegistryCheck&) const = default;
};

// Whether a session still runs: live, possibly live, or ended.
struct Liveness {
    enum class Kind { live, possiblyLive, ended };
    Kind kind = Kind::ended;
    std::optional<Session> session; // the running session, for `live`

    // A transcript written to less than this long ago may still belong to a running session.
    static constexpr double quietFor = 60;

    static Liveness decide(const RegistryCheck& registry, OptionalDate transcriptModified, Date now);
    bool operator==(const Liveness&) const = default;
};

} // namespace purrlot
