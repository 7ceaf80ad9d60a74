#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// What a session means to the user, in board order: waiting for them, finished and not yet
// looked at, working, finished within the hour, finished longer ago.
enum class TriageState { blocked, done, working, recent, stale };

inline constexpr std::array<TriageState, 5> allTriageStates = {
    TriageState::blocked, TriageState::done, TriageState::working, TriageState::recent,
    TriageState::stale};

QString toString(TriageState state);
template <> std::optional<TriageState> fromString<TriageState>(QStringView text);

// blocked and done: the session needs the user.
constexpr bool isWaitingOnYou(TriageState state)
{
    return state == TriageState::blocked || state == TriageState::done;
}

} // namespace purrlot
