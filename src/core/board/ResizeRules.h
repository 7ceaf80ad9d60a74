#pragma once

#include <QRect>
#include <QSize>
#include <cmath>

namespace purrlot::ResizeRules {

// The columns bar catches the pointer in a strip this wide against the board's right edge,
// this tall and centred top to bottom.
inline constexpr double edgeStrip = 16;
inline constexpr double edgeGrabHeight = 64;
// The scale grip catches it in a square of this side in the bottom-right corner.
inline constexpr double cornerStrip = 24;
// A press must move this far (points) before it drags a handle.
inline constexpr double minimumDistance = 1;

// Where each handle lies over a board of this size.
inline QRect edgeFrame(const QSize& board)
{
    const int strip = int(edgeStrip);
    const int grab = int(edgeGrabHeight);
    return QRect(board.width() - strip, int(std::lround((board.height() - grab) / 2.0)), strip,
                 grab);
}

inline QRect cornerFrame(const QSize& board)
{
    const int corner = int(cornerStrip);
    return QRect(board.width() - corner, board.height() - corner, corner, corner);
}

} // namespace purrlot::ResizeRules
