/*
 * Reduces the board's slots to short strings that can be compared to see whether a small display
 * must be redrawn. `states` picks the leading slots, `ofStates` writes them out, and the dock and
 * menu bar signatures are both built on these two.
 */
#include "core/board/BoardSignature.h"

#include <QStringList>
#include <algorithm>

namespace purrlot::BoardSignature {

SlotStates states(const std::vector<std::optional<TrackedSession>>& slots, std::size_t limit)
{
    SlotStates result;
    const std::size_t count = std::min(limit, slots.size());
    result.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        result.push_back(slots[i] ? std::optional(slots[i]->state) : std::nullopt);
    return result;
}

// An empty list gives an empty string, while one empty slot gives "-".
QString ofStates(const SlotStates& states)
{
    QStringList names;
    for (const std::optional<TriageState>& state : states)
        names.append(state ? toString(*state) : QStringLiteral("-"));
    return names.join(u',');
}

QString dock(const std::vector<std::optional<TrackedSession>>& slots)
{
    return ofStates(states(slots));
}

QString MenuBar::signature() const
{
    return ofStates(states) + u'|' + QString::number(overflow) + u'|' + QString::number(waiting);
}

MenuBar menuBar(const std::vector<std::optional<TrackedSession>>& slots)
{
    MenuBar bar;
    bar.states = states(slots);
    // Counting starts where `states` stops, so no slot is counted in both. Empty slots are
    // skipped: eight slots with the last one empty give an overflow of 1.
    for (std::size_t i = shownSlots; i < slots.size(); ++i) {
        if (!slots[i])
            continue;
        ++bar.overflow;
        if (isWaitingOnYou(slots[i]->state))
            ++bar.waiting;
    }
    return bar;
}

} // namespace purrlot::BoardSignature
