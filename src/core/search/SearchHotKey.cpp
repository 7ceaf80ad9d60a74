#include "search/SearchHotKey.h"

#include "Settings.h"

namespace purrlot::SearchHotKey {

bool isEnabled(const Settings& settings)
{
    return settings.boolean(QString::fromLatin1(key)).value_or(false);
}

} // namespace purrlot::SearchHotKey
