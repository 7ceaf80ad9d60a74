/*
 * Ties each modifier to one stored setting and works out which modifier a click counts for. Key,
 * default, reading and writing all go through the same lookup, so they cannot disagree about which
 * setting is meant.
 */
#include "core/cats/CatClickModifier.h"

namespace purrlot {

namespace CatClickModifiers {

namespace {

// The fallback here is also what defaultAction reports, without reading any stored settings.
const Setting<CatClickAction> commandClick{"cats.commandClick", CatClickAction::sendHome,
                                           Settings::readRawString<CatClickAction>};
const Setting<CatClickAction> optionClick{"cats.optionClick", CatClickAction::snooze5,
                                          Settings::readRawString<CatClickAction>};

} // namespace

const Setting<CatClickAction>& setting(CatClickModifier modifier)
{
    // Returns a reference to a constant of this namespace, so it stays valid after the call.
    return modifier == CatClickModifier::command ? commandClick : optionClick;
}

QString key(CatClickModifier modifier)
{
    return setting(modifier).key;
}

CatClickAction defaultAction(CatClickModifier modifier)
{
    return setting(modifier).fallback;
}

QString symbol(CatClickModifier modifier)
{
    return modifier == CatClickModifier::command ? QStringLiteral("\u2318")
                                                 : QStringLiteral("\u2325");
}

CatClickAction action(CatClickModifier modifier, const Settings& settings)
{
    return settings.get(setting(modifier));
}

void set(CatClickModifier modifier, CatClickAction action, Settings& settings)
{
    settings.set(setting(modifier), action);
}

std::optional<CatClickModifier> held(bool command, bool option, bool control)
{
    // Tested before the others, so control together with command still gives no modifier.
    if (control)
        return std::nullopt;
    if (command)
        return CatClickModifier::command;
    if (option)
        return CatClickModifier::option;
    return std::nullopt;
}

} // namespace CatClickModifiers

} // namespace purrlot
