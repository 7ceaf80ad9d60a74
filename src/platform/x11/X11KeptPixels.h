#pragma once

#include <QPoint>

class QImage;
class QWindow;

namespace purrlot {

// A window whose pixels the X server keeps, as the window's background: whatever a new shape
// cuts in, or another window uncovers, the server paints from it at once, so the window needs
// no expose events and the program is not woken to answer them. The program puts what changed
// into it. Everywhere but on X11, and for windows of other depths than 24 and 32 bits, it does
// nothing and answers false. Main thread only.
namespace X11KeptPixels {

// From now on the window shows only what `put` puts, transparent to start, and gets no
// exposures. Its size stays what it is now.
bool keep(QWindow* window);
// Puts a 32-bit image at a point of the window's device pixels and shows it. False when the
// window is not kept.
bool put(QWindow* window, const QImage& image, QPoint at);

} // namespace X11KeptPixels

} // namespace purrlot
