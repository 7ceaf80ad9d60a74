/*
 * Answers what a click action means for a menu, for whoever carries it out and for the log. The
 * effect and the log text both ask for the snooze minutes first, so their last line only has to
 * tell stopNagging from the rest.
 */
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
        // Leaves the switch for the return below it, which also gives the function a value on
        // every path without a default case.
        break;
    }
    return QStringLiteral("Turn Doz Ava off for its tile");
}

std::optional<int> snoozeMinutes(CatClickAction action)
{
    // The two arrays are paired by index: snooze5 sits at index 2 of both, which gives 5. Reorder
    // or extend them together.
    for (std::size_t i = 0; i < snoozes.size(); ++i) {
        if (snoozes[i] == action)
            return snoozeLengths[i];
    }
    return std::nullopt;
}

Effect effect(CatClickAction action)
{
    if (const std::optional<int> minutes = snoozeMinutes(action))
        return Effect::snooze(*minutes);
    return action == CatClickAction::stopNagging ? Effect::stopNagging() : Effect::sendHome();
}

QString logDescription(CatClickAction action)
{
    if (const std::optional<int> minutes = snoozeMinutes(action))
        return QStringLiteral("snooze ") + QString::number(*minutes) + QStringLiteral(" min");
    return action == CatClickAction::stopNagging ? QStringLiteral("Doz Ava off for its tile")
                                                 : QStringLiteral("send home");
}

} // namespace CatClickActions

} // namespace purrlot
