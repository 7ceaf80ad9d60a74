/*
 * Reads and writes one remembered switch, both through the same descriptor, so that the key and
 * its default agree.
 */
#include "core/search/SearchIncludeHidden.h"

#include "core/base/Settings.h"

namespace purrlot::SearchIncludeHidden {

namespace {

const Setting<bool> setting{key, false, Settings::readBool};

} // namespace

bool isOn(const Settings& settings)
{
    return settings.get(setting);
}

void set(bool on, Settings& settings)
{
    settings.set(setting, on);
}

} // namespace purrlot::SearchIncludeHidden
