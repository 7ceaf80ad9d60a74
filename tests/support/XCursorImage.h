#pragma once

#include <QSize>

namespace purrlot::test {

// The size of the pointer's picture as the X server shows it now; empty without a display.
// Apart from Xlib, whose macros clash with Qt's names.
QSize cursorSize();

} // namespace purrlot::test
