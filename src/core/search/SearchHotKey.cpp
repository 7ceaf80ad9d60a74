/*
 * Keeps one on-off choice in the settings, read and written through a single descriptor that holds
 * key and default.
 */
#include "core/search/SearchHotKey.h"

#include "core/base/Settings.h"

namespace purrlot::SearchHotKey {

namespace {

const Setting<bool> setting{key, false, Settings::readBool};

} // namespace

bool isEnabled(const Settings& settings)
{
    return settings.get(setting);
}

void set(bool on, Settings& settings)
{
    settings.set(setting, on);
}

} // namespace purrlot::SearchHotKey
