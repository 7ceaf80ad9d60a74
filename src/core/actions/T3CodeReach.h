#pragma once

namespace purrlot::T3Code {

// How far T3 Code can be reached: its thread links work, only the app is there, or it is not
// installed.
enum class Reach { threads, appOnly, missing };

} // namespace purrlot::T3Code
