#include "SearchIncludeHidden.h"

#include "Settings.h"

namespace purrlot::SearchIncludeHidden {

bool isOn(const Settings& settings)
{
    return settings.boolean(key).value_or(false);
}

void set(bool on, Settings& settings)
{
    settings.setValue(key, on);
}

} // namespace purrlot::SearchIncludeHidden
