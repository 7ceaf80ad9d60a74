#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// What a session means to the user, in board order: waiting for them, finished and not yet
// looked at, working, finished within the hour, finished longer ago.
enum class TriageState { blocked, done, working, recent, stale };

template <>
inline constexpr auto rawStrings<TriageState> =
    std::to_array<RawString<TriageState>>({{TriageState::blocked, u"blocked"},
                                           {TriageState::done, u"done"},
                                           {TriageState::working, u"working"},
                                           {TriageState::recent, u"recent"},
                                           {TriageState::stale, u"stale"}});

inline constexpr auto allTriageStates = casesOf<TriageState>();

// blocked and done: the session needs the user.
constexpr bool isWaitingOnYou(TriageState state)
{
    return state == TriageState::blocked || state == TriageState::done;
}

} // namespace purrlot
