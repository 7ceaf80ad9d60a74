#pragma once

namespace purrlot {

class Settings;

// The remembered switch that lets hidden sessions into the search results.
namespace SearchIncludeHidden {

inline constexpr const char* key = "search.includeHidden";

// The stored Boolean; false when missing or of any other type.
bool isOn(const Settings& settings);
void set(bool on, Settings& settings);

} // namespace SearchIncludeHidden

} // namespace purrlot
