#include "core/cats/CatSettings.h"

namespace purrlot::CatSettings {

const Setting<bool> whenWaiting{"cats.whenWaiting", true, Settings::readBool};
const Setting<bool> whenFinished{"cats.whenFinished", true, Settings::readBool};
const Setting<bool> everyTile{"cats.everyTile", false, Settings::readBool};

} // namespace purrlot::CatSettings
