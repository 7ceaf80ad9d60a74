/*
 * Ties each stored cat switch to its key, its default and the reader that vets the stored value.
 */
#include "core/cats/CatSettings.h"

namespace purrlot::CatSettings {

const Setting<bool> whenWaiting{"cats.whenWaiting", true, Settings::readBool};
const Setting<bool> whenFinished{"cats.whenFinished", true, Settings::readBool};
const Setting<bool> everyTile{"cats.everyTile", false, Settings::readBool};

namespace {

std::optional<QVariantMap> readTiles(const QVariant& stored)
{
    if (stored.metaType().id() != QMetaType::QVariantMap)
        return std::nullopt;
    QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // Only whether a Boolean could be read counts, so a stored false passes; one unreadable
        // entry rejects the whole map.
        if (!Settings::readBool(it.value()))
            return std::nullopt;
    }
    return map;
}

} // namespace

const Setting<QVariantMap> tiles{"cats.tiles", {}, readTiles};

} // namespace purrlot::CatSettings
