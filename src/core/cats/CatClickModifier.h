#pragma once

#include "core/base/EnumStrings.h"
#include "core/base/Settings.h"
#include "core/cats/CatClickAction.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// The modifiers that give a click on a cat an action of its own.
enum class CatClickModifier { command, option };

template <>
inline constexpr auto rawStrings<CatClickModifier> = std::to_array<RawString<CatClickModifier>>(
    {{CatClickModifier::command, u"command"}, {CatClickModifier::option, u"option"}});

namespace CatClickModifiers {

inline constexpr auto allCases = casesOf<CatClickModifier>();

// The modifier's action is stored under "cats.commandClick" or "cats.optionClick" as the
// action's raw string; missing or unknown reads as the default and is not rewritten.
const Setting<CatClickAction>& setting(CatClickModifier modifier);
QString key(CatClickModifier modifier);
CatClickAction defaultAction(CatClickModifier modifier);
// "⌘" or "⌥", as written on a Mac keyboard.
QString symbol(CatClickModifier modifier);

CatClickAction action(CatClickModifier modifier, const Settings& settings);
void set(CatClickModifier modifier, CatClickAction action, Settings& settings);

// The modifier whose action a click would carry out, from the keys held down. On this desktop
// command is Ctrl, option is Alt and control is Super: a held control (Super) asks for the
// cat's menu instead, so it gives none; command wins over option.
std::optional<CatClickModifier> held(bool command, bool option, bool control);

} // namespace CatClickModifiers

} // namespace purrlot
