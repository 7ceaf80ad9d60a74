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

} // namespace CatClickActions

} // namespace purrlot
