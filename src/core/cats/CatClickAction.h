#pragma once

#include "core/base/EnumStrings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// What a modifier-click on a cat does.
enum class CatClickAction { sendHome, snooze1, snooze2, snooze5, snooze10, stopNagging };

QString toString(CatClickAction action);
template <> std::optional<CatClickAction> fromString<CatClickAction>(QStringView text);

namespace CatClickActions {

inline constexpr std::array<CatClickAction, 6> allCases = {
    CatClickAction::sendHome, CatClickAction::snooze1,  CatClickAction::snooze2,
    CatClickAction::snooze5,  CatClickAction::snooze10, CatClickAction::stopNagging};

// The snoozes, shortest first, as menus list them.
inline constexpr std::array<CatClickAction, 4> snoozes = {
    CatClickAction::snooze1, CatClickAction::snooze2, CatClickAction::snooze5,
    CatClickAction::snooze10};

QString title(CatClickAction action);

} // namespace CatClickActions

} // namespace purrlot
