/*
 * Keeps the user's choice of where the program shows itself and words it for display. current()
 * and set() go through the same Setting object, so the key and the fallback are stated once.
 * Nothing is cached here: each call to current() asks the settings again.
 */
#include "core/board/Presence.h"

namespace purrlot {

namespace Presences {

const Setting<Presence> setting{"presence", Presence::both, Settings::readRawString<Presence>};

Presence current(const Settings& settings)
{
    return settings.get(setting);
}

void set(Presence presence, Settings& settings)
{
    settings.set(setting, presence);
}

QString title(Presence presence)
{
    // The switch has no default label, so a compiler that checks enum switches can point out a
    // newly added case. Until it is handled, such a case would get the wording of `both`.
    switch (presence) {
    case Presence::window:
        return QStringLiteral("Board only");
    case Presence::menuBar:
        return QStringLiteral("Menu bar only");
    case Presence::both:
        break;
    }
    return QStringLiteral("Board and menu bar");
}

QString caption(Presence presence)
{
    switch (presence) {
    case Presence::window:
        return QStringLiteral("The board on screen, and nothing in the menu bar.");
    case Presence::menuBar:
        return QStringLiteral("No board and no Dock icon \u2014 just a row of squares in the menu "
                              "bar, and your sessions in a list when you click it.");
    case Presence::both:
        break;
    }
    return QStringLiteral("The board on screen, and the same first six squares in the menu bar "
                          "for when the board is behind something.");
}

} // namespace Presences

} // namespace purrlot
