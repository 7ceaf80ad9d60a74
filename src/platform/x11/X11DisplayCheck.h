#pragma once

#include <QString>
#include <optional>

namespace purrlot {

// Whether the program can reach its X display, asked before Qt connects: Qt's own failure to
// connect ends the process with an abort and a page about platform plugins.
namespace X11DisplayCheck {

// Nothing when Qt will speak X and the display answers, or when Qt was told to use another
// platform; otherwise what is wrong, in a few words ("no X display: DISPLAY is not set").
std::optional<QString> problem();

} // namespace X11DisplayCheck

} // namespace purrlot
