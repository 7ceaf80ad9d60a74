#pragma once

#include <QString>
#include <array>
#include <optional>
#include <span>

namespace purrlot {

// The options of the Alerts page's two number pickers.
namespace AlertChoices {

struct Choice {
    const char* title;
    double value;
};

// How often a tile bounces when its session starts to wait (`bounceCount`).
inline constexpr std::array<Choice, 4> bounce{
    {{"Never", 0}, {"Once", 1}, {"Three times", 3}, {"Five times", 5}}};

// When a finished result counts as read (`markReadAfterMinutes`); 0 is never on its own.
inline constexpr std::array<Choice, 5> markRead{{{"1 minute", 1},
                                                 {"5 minutes", 5},
                                                 {"15 minutes", 15},
                                                 {"1 hour", 60},
                                                 {"Only when I click it", 0}}};

// The option that holds `value`, or none when no option does (a value written elsewhere):
// the picker then shows no chosen item.
std::optional<int> indexOf(std::span<const Choice> choices, double value);

} // namespace AlertChoices

} // namespace purrlot
