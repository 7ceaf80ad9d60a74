#pragma once

#include "core/base/Date.h"

#include <QLocale>
#include <QString>

namespace purrlot::RelativeTime {

// When something happened, relative to `now` in the locale's full words ("3 hours ago",
// "in 2 days"), counted in the largest unit that fits once. Empty when the locale has no
// such words.
QString words(Date when, Date now, const QLocale& locale);

// The same in English's short words ("3 hr. ago"), whatever the locale.
QString shortEnglish(Date when, Date now);

} // namespace purrlot::RelativeTime
