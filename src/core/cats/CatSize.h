#pragma once

#include "core/base/EnumStrings.h"
#include "core/base/Settings.h"

#include <QString>
#include <array>
#include <optional>

namespace purrlot {

// The size of every cat.
enum class CatSize { small, medium, large };

template <>
inline constexpr auto rawStrings<CatSize> = std::to_array<RawString<CatSize>>(
    {{CatSize::small, u"small"}, {CatSize::medium, u"medium"}, {CatSize::large, u"large"}});

namespace CatSizes {

inline constexpr auto allCases = casesOf<CatSize>();
inline constexpr CatSize defaultSize = CatSize::medium;

// Stored under "cats.size" as the case's raw string; anything else reads as medium and is
// left as it is.
extern const Setting<CatSize> setting;

CatSize current(const Settings& settings);
void save(CatSize size, Settings& settings);

QString title(CatSize size);

// Every length of a cat (drawing, reach, offsets) is given at medium and multiplied by this.
double scale(CatSize size);
// Walking speeds are multiplied by this, the square root of the scale: a large cat walks
// faster than a small one, but by less than it is bigger.
double pace(CatSize size);

} // namespace CatSizes

} // namespace purrlot
