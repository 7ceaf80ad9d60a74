#include "cats/CatSettings.h"

namespace purrlot::CatSettings {

namespace {

std::optional<bool> readBool(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return stored.toBool();
}

} // namespace

const Setting<bool> whenWaiting{"cats.whenWaiting", true, readBool};
const Setting<bool> whenFinished{"cats.whenFinished", true, readBool};
const Setting<bool> everyTile{"cats.everyTile", false, readBool};

} // namespace purrlot::CatSettings
