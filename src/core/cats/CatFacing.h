#pragma once

namespace purrlot {

// Which way a cat looks; a walk plan keeps one for its whole walk.
enum class CatFacing { left, right };

} // namespace purrlot
