#include "core/cats/CatSize.h"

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
        break;
    }
    return QStringLiteral("Large");
}

} // namespace CatSizes

} // namespace purrlot
