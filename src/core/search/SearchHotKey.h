#pragma once

namespace purrlot {

class Settings;

// The user's choice of a system-wide key for the search panel (off unless switched on).
namespace SearchHotKey {

inline constexpr const char* key = "search.hotKey";

// The Boolean under `search.hotKey`; missing or of another type reads as false.
bool isEnabled(const Settings& settings);
void set(bool on, Settings& settings);

} // namespace SearchHotKey

} // namespace purrlot
