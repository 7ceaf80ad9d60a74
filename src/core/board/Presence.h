#pragma once

#include "core/base/EnumStrings.h"
#include "core/base/Settings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// Where the program shows itself: the board alone, the tray alone, or both.
enum class Presence { window, menuBar, both };

template <>
inline constexpr auto rawStrings<Presence> = std::to_array<RawString<Presence>>(
    {{Presence::window, u"window"}, {Presence::menuBar, u"menuBar"}, {Presence::both, u"both"}});

namespace Presences {

// In the order the settings page lists them.
inline constexpr auto allCases = casesOf<Presence>();

// Stored under "presence" as the case's raw string; anything else reads as both.
extern const Setting<Presence> setting;

Presence current(const Settings& settings);
void set(Presence presence, Settings& settings);

QString title(Presence presence);
QString caption(Presence presence);

constexpr bool showsWindow(Presence presence)
{
    return presence != Presence::menuBar;
}
constexpr bool showsMenuBar(Presence presence)
{
    return presence != Presence::window;
}
// Only a program that shows its board keeps a taskbar entry.
constexpr bool keepsDockIcon(Presence presence)
{
    return showsWindow(presence);
}

} // namespace Presences

} // namespace purrlot
