#pragma once

namespace purrlot {

// Whether the board's continuous motions (breathing stripes, pulsing dots) may play. Nothing
// in the program sets it to still; it exists so that a view tree can be shown motionless.
enum class BoardMotion { live, still };

} // namespace purrlot
