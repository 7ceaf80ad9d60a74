#pragma once

#include "core/session/TrackedSession.h"

#include <QString>
#include <optional>
#include <vector>

namespace purrlot {

using SlotStates = std::vector<std::optional<TriageState>>;

// What the dock icon and the tray show of the board, and the short strings that tell them
// whether anything they show changed. Both show the first six slots.
namespace BoardSignature {

inline constexpr std::size_t shownSlots = 6;

// The triage states of the first `limit` slots; an empty slot has none.
SlotStates states(const std::vector<std::optional<TrackedSession>>& slots,
                  std::size_t limit = shownSlots);

// "blocked,-,working": state names joined by commas, "-" for an empty slot.
QString ofStates(const SlotStates& states);

// The dock icon's signature: the first six slots' states.
QString dock(const std::vector<std::optional<TrackedSession>>& slots);

// The tray's squares and the count after them: the sessions past the first six slots and
// how many of those wait on the user.
struct MenuBar {
    SlotStates states;
    qint64 overflow = 0;
    qint64 waiting = 0;

    // The first six states, "|", the overflow, "|", the waiting count: "blocked,working|0|0".
    QString signature() const;
};
MenuBar menuBar(const std::vector<std::optional<TrackedSession>>& slots);

} // namespace BoardSignature

} // namespace purrlot
