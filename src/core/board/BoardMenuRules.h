#pragma once

#include "core/base/Settings.h"

#include <QString>
#include <array>

namespace purrlot {

// What the board's background menu offers and which of its choices are ticked.
namespace BoardMenuRules {

struct Choice {
    const char* title;
    int tag;
};

// How often a tile bounces: the tag is the stored `bounceCount`.
inline constexpr std::array<Choice, 4> bounceChoices{
    {{"Off", 0}, {"Once", 1}, {"Three times", 3}, {"Five times", 5}}};
// Tile sizes: the tag is the scale in percent.
inline constexpr std::array<Choice, 4> sizeChoices{
    {{"Tiny", 30}, {"Small", 60}, {"Medium", 100}, {"Large", 150}}};

// "Bigger" and "Smaller" change the scale by this factor.
inline constexpr double sizeStep = 1.15;

// A stored count that is none of the choices ticks none of them.
bool bounceTicked(int tag, qint64 bounceCount);
// A size is ticked while the scale is within 2 percentage points of it.
bool sizeTicked(int tag, double scale);
// The scale a size choice sets.
double scaleOf(int tag);

} // namespace BoardMenuRules

} // namespace purrlot
