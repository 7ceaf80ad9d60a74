#pragma once

#include "core/session/TrackedSession.h"

#include <algorithm>
#include <vector>

namespace purrlot::SearchTiles {

// A board tile as search reads it: its age moves on at every settle of the model, and no
// entry shows it, so two tiles apart only in their ages make the same entry.
inline bool same(const TrackedSession& a, const TrackedSession& b)
{
    return a.session == b.session && a.state == b.state && a.since == b.since &&
           a.reason == b.reason && a.acknowledgedAt == b.acknowledgedAt;
}

inline bool sameBoard(const std::vector<TrackedSession>& a, const std::vector<TrackedSession>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), &same);
}

} // namespace purrlot::SearchTiles
