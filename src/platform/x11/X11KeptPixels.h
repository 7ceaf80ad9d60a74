#pragma once

#include <QRect>
#include <functional>
#include <vector>

class QPainter;
class QWindow;

namespace purrlot {

// A window whose pixels the X server keeps, as the window's background: whatever a new shape
// cuts in, or another window uncovers, the server paints from it at once, so the window needs
// no expose events and the program is not woken to answer them. The program puts what changed
// into it: straight into memory it shares with the server where the server allows (MIT-SHM
// pixmaps over a local connection), else through the connection. Everywhere but on X11, and for
// windows of other depths than 24 and 32 bits, it does nothing and answers false. Main thread only.
namespace X11KeptPixels {

// From now on the window shows only what `put` puts, transparent to start, and gets no
// exposures. Its size stays what it is now.
bool keep(QWindow* window);
// Shows in each rectangle (the window's logical pixels) what `paint` paints there when called
// with it, in the window's logical pixels, on what the window showed before. False when the
// window is not kept.
bool put(QWindow* window, const std::vector<QRect>& rects,
         const std::function<void(QPainter&, QRect)>& paint);

} // namespace X11KeptPixels

} // namespace purrlot
