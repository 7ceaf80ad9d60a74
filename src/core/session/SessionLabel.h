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

struct TrackedSession;

// Whether two looks of a session differ at most in an age that reads the same as a
// shortDuration: what every view shows of them is alike.
bool readTheSame(const TrackedSession& a, const TrackedSession& b);

// The few characters a tile shows for why a session waits.
QString shortReason(const std::optional<QString>& reason);

} // namespace purrlot
