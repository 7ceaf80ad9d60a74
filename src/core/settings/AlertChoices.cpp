/*
 * Finds a picker's option by exact value: in markRead, 15 gives index 2 and 10 gives none.
 */
#include "core/settings/AlertChoices.h"

namespace purrlot::AlertChoices {

std::optional<int> indexOf(std::span<const Choice> choices, double value)
{
    for (std::size_t i = 0; i < choices.size(); ++i) {
        if (choices[i].value == value)
            return int(i);
    }
    return std::nullopt;
}

} // namespace purrlot::AlertChoices
