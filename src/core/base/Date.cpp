/*
 * Reads the system clock in Unix milliseconds and rebases it to 2001.
 */
#include "core/base/Date.h"

#include <QDateTime>

namespace purrlot {

Date Date::now()
{
    return fromUnixMillis(static_cast<double>(QDateTime::currentMSecsSinceEpoch()));
}

} // namespace purrlot
