#include "core/cats/CatClickAction.h"

namespace purrlot {

namespace CatClickActions {

QString title(CatClickAction action)
{
    switch (action) {
    case CatClickAction::sendHome:
        return QStringLiteral("Send it home");
    case CatClickAction::snooze1:
        return QStringLiteral("Snooze for 1 minute");
    case CatClickAction::snooze2:
        return QStringLiteral("Snooze for 2 minutes");
    case CatClickAction::snooze5:
        return QStringLiteral("Snooze for 5 minutes");
    case CatClickAction::snooze10:
        return QStringLiteral("Snooze for 10 minutes");
    case CatClickAction::stopNagging:
        break;
    }
    return QStringLiteral("Turn Doz Ava off for its tile");
}

} // namespace CatClickActions

} // namespace purrlot
