#pragma once

#include "core/base/EnumStrings.h"

#include <array>

namespace purrlot {

// Which way a cat looks; a walk plan keeps one for its whole walk. The drawing always faces
// right; a cat facing left is shown mirrored.
enum class CatFacing { left, right };

template <>
inline constexpr auto rawStrings<CatFacing> =
    std::to_array<RawString<CatFacing>>({{CatFacing::left, u"left"}, {CatFacing::right, u"right"}});

} // namespace purrlot
