#pragma once

#include "app/board/PurrlotWindowController.h"

#include <QObject>
#include <QPointF>
#include <QSize>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

namespace purrlot {

// One of the board's two resize handles: the bar in the right margin (columns) or the grip in
// the bottom-right corner (scale). It brightens under the pointer and while dragged, and
// reports its drag, measured on screen from where it began, to the window controller.
class ResizeHandle : public QWidget {
    Q_OBJECT

public:
    static constexpr double idleOpacity = 0.13;
    static constexpr double litOpacity = 0.42;
    // The columns bar, a capsule centred in the board's right margin.
    static constexpr double barWidth = 3;
    static constexpr double barHeight = 22;
    // The scale grip: two strokes in a square this far in from the corner.
    static constexpr double gripSize = 7;
    static constexpr double gripPadding = 5.5;

    ResizeHandle(PurrlotWindowController::Handle kind, PurrlotWindowController& controller,
                 QWidget* parent = nullptr);

    PurrlotWindowController::Handle kind() const { return m_kind; }
    bool isHighlighted() const { return m_hovering || m_origin.has_value(); }
    bool isDragging() const { return m_origin.has_value(); }
    // The glyph's opacity now: lit while dragged at once, under the pointer after a short fade.
    double glyphOpacity() const;
    // Where the glyph lies in the handle: the bar, or the square of the grip's strokes.
    QRectF glyphRect() const;

    // The drag, in screen points: a press, each pointer position while it is held, the release.
    void press(const QPointF& screen);
    void moveTo(const QPointF& screen);
    void release();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setHovering(bool hovering);

    PurrlotWindowController::Handle m_kind;
    PurrlotWindowController& m_controller;
    std::optional<QPointF> m_pressedAt;
    std::optional<QPointF> m_origin;
    bool m_hovering = false;
    QVariantAnimation m_hoverFade; // the hover's share of the light, 0 to 1
};

// The board's two handles over its content, where ResizeRules puts them: a strip against the
// right edge, centred top to bottom, whose bar changes the columns, and a square in the
// bottom-right corner, whose grip changes the scale.
class ResizeHandles : public QObject {
    Q_OBJECT

public:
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
