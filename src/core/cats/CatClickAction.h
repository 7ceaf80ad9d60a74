#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// What a modifier-click on a cat does.
enum class CatClickAction { sendHome, snooze1, snooze2, snooze5, snooze10, stopNagging };

template <>
inline constexpr auto rawStrings<CatClickAction> =
    std::to_array<RawString<CatClickAction>>({{CatClickAction::sendHome, u"sendHome"},
                                              {CatClickAction::snooze1, u"snooze1"},
                                              {CatClickAction::snooze2, u"snooze2"},
                                              {CatClickAction::snooze5, u"snooze5"},
                                              {CatClickAction::snooze10, u"snooze10"},
                                              {CatClickAction::stopNagging, u"stopNagging"}});

namespace CatClickActions {

inline constexpr auto allCases = casesOf<CatClickAction>();

// The snoozes, shortest first, as menus list them.
inline constexpr std::array<CatClickAction, 4> snoozes = {
    CatClickAction::snooze1, CatClickAction::snooze2, CatClickAction::snooze5,
    CatClickAction::snooze10};

QString title(CatClickAction action);

// The minutes of the snoozes, in the order of `snoozes`.
inline constexpr std::array<int, 4> snoozeLengths = {1, 2, 5, 10};

// What carrying out an action comes to; a snooze carries its length.
struct Effect {
    enum class Kind { snooze, sendHome, stopNagging };

    Kind kind = Kind::sendHome;
    int minutes = 0; // a snooze's length; 0 otherwise

    static constexpr Effect snooze(int minutes) { return Effect{Kind::snooze, minutes}; }
    static constexpr Effect sendHome() { return Effect{Kind::sendHome, 0}; }
    static constexpr Effect stopNagging() { return Effect{Kind::stopNagging, 0}; }

    bool operator==(const Effect&) const = default;
};

Effect effect(CatClickAction action);
// The snooze's minutes; nothing for an action that is no snooze.
std::optional<int> snoozeMinutes(CatClickAction action);
// How the debug log names the action: "send home", "snooze 5 min", "Doz Ava off for its tile".
QString logDescription(CatClickAction action);

} // namespace CatClickActions

} // namespace purrlot
