#pragma once

#include "core/base/EnumStrings.h"

#include <array>

namespace purrlot {

// How a cat holds its body; the drawing has one layout for each.
enum class CatPose { standing, sitting, lying, sleeping };

template <>
inline constexpr auto
    rawStrings<CatPose> = std::to_array<RawString<CatPose>>({{CatPose::standing, u"standing"},
                                                             {CatPose::sitting, u"sitting"},
                                                             {CatPose::lying, u"lying"},
                                                             {CatPose::sleeping, u"sleeping"}});

} // namespace purrlot
