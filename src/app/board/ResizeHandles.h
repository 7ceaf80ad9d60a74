#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace purrlot {

class PurrlotWindowController;
class ResizeHandle;

// The board's two handles over its content: a 16 × 64 strip against the right edge, centred
// top to bottom, whose bar changes the columns, and a 24 × 24 square in the bottom-right
// corner, whose grip changes the scale.
class ResizeHandles : public QObject {
    Q_OBJECT

public:
    static constexpr double edgeStrip = 16;
    static constexpr double cornerStrip = 24;
    static constexpr double barWidth = 3;
    static constexpr double barHeight = 22;
    static constexpr double edgeGrabHeight = 64;
    static constexpr double gripSize = 7;
    static constexpr double gripPadding = 5.5;

    ResizeHandles(PurrlotWindowController& controller, QWidget* board);

    ResizeHandle* edge() const { return m_edge; }
    ResizeHandle* corner() const { return m_corner; }

    // Places both handles for a board of this size and keeps them above the tiles.
    void place(const QSize& board);

private:
    ResizeHandle* m_edge;
    ResizeHandle* m_corner;
};

} // namespace purrlot
