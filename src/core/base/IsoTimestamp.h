#pragma once

#include "core/base/Date.h"

#include <QByteArrayView>
#include <QStringView>

// The timestamps other tools write: ISO 8601 extended date and time with a zone.
namespace purrlot::IsoTimestamp {

// Reads "YYYY-MM-DDTHH:MM:SS", an optional fraction (a point and digits), and a zone that
// must be there: "Z", "+hh:mm" or "+hhmm" (or "-"). Anything else, including an invalid
// calendar date or a time outside the day, gives nothing; no part is guessed.
OptionalDate parse(QStringView text);
// The same from the text's UTF-8 bytes, with nothing decoded.
OptionalDate parse(QByteArrayView utf8);

} // namespace purrlot::IsoTimestamp
