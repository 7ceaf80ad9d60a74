/*
 * Maps a cat size to its stored setting, its title and its factors for length and walking speed.
 */
#include "core/cats/CatSize.h"

#include <cmath>

namespace purrlot {

namespace CatSizes {

const Setting<CatSize> setting{"cats.size", defaultSize, Settings::readRawString<CatSize>};

CatSize current(const Settings& settings)
{
    return settings.get(setting);
}

void save(CatSize size, Settings& settings)
{
    settings.set(setting, size);
}

QString title(CatSize size)
{
    switch (size) {
    case CatSize::small:
        return QStringLiteral("Small");
    case CatSize::medium:
        return QStringLiteral("Medium");
    case CatSize::large:
        // Large leaves the switch for the return below it, so every path returns a value.
        break;
    }
    return QStringLiteral("Large");
}

double scale(CatSize size)
{
    switch (size) {
    case CatSize::small:
        return 0.75;
    case CatSize::medium:
        return 1.0;
    case CatSize::large:
        break;
    }
    return 1.35;
}

double pace(CatSize size)
{
    // Small gives about 0.87 for a scale of 0.75, large about 1.16 for 1.35.
    return std::sqrt(scale(size));
}

} // namespace CatSizes

} // namespace purrlot
