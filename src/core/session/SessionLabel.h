#pragma once

#include "core/session/Session.h"

#include <QString>
#include <optional>

namespace purrlot {

// The short texts a tile shows for a session the user has not named.
struct SessionLabel {
    QString title;    // the headline
    QString subtitle; // the second line, may be empty
    QString tag;      // a short tag, never taken from the folder

    bool operator==(const SessionLabel&) const = default;
};

// A compact age ("42s", "5m", "3h", "2d"); empty for a negative, infinite or NaN value.
QString shortDuration(double seconds);

// The few characters a tile shows for why a session waits.
QString shortReason(const std::optional<QString>& reason);

} // namespace purrlot
