#include "core/cats/CatClickAction.h"

namespace purrlot {

QString toString(CatClickAction action)
{
    switch (action) {
    case CatClickAction::sendHome:
        return QStringLiteral("sendHome");
    case CatClickAction::snooze1:
        return QStringLiteral("snooze1");
    case CatClickAction::snooze2:
        return QStringLiteral("snooze2");
    case CatClickAction::snooze5:
        return QStringLiteral("snooze5");
    case CatClickAction::snooze10:
        return QStringLiteral("snooze10");
    case CatClickAction::stopNagging:
        break;
    }
    return QStringLiteral("stopNagging");
}

template <> std::optional<CatClickAction> fromString<CatClickAction>(QStringView text)
{
    for (CatClickAction action : CatClickActions::allCases) {
        if (text == toString(action))
            return action;
    }
    return std::nullopt;
}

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
