#pragma once

#include "core/base/Date.h"

#include <QDateTime>
#include <QString>

namespace purrlot::test {

// A date as other tools write it in their files: ISO 8601 in UTC with milliseconds.
inline QString iso(Date date)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date.toUnix() * 1000), Qt::UTC)
        .toString(Qt::ISODateWithMs);
}

} // namespace purrlot::test
