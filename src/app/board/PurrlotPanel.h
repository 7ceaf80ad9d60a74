#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class QPainter;

namespace purrlot {

class PurrlotWindowController;
class Settings;

// The board window: frameless, rounded, a black backdrop the user can make see-through, kept
// on top by the window controller. It refuses to close (closing it would stop the model), comes
// forward on a press, moves with a drag on its background, and turns pinches and Ctrl+wheel
// into tile scale. A grid larger than the screen lets the window stay at the screen's size: the
// wheel then scrolls the grid inside it. Without a compositing manager its backdrop is opaque
// and the window is shaped to the round corners.
class PurrlotPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double cornerRadius = 12;
    static constexpr double maximumTransparency = 0.85;

    // `composited`: a compositing manager runs (OwnWindow::hasCompositor), so the backdrop
    // can be see-through.
    PurrlotPanel(PurrlotWindowController& controller, const Settings& settings, bool composited);

    // The board view, filling the window.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // How far the grid is scrolled inside a window smaller than it.
    QPoint scrollOffset() const { return m_scroll; }

    // The backdrop at transparency `transparency` (none: the stored setting, clamped to
    // 0...0.85), over `duration` seconds (0: at once).
    void applyTransparency(std::optional<double> transparency, double duration);
    QColor backdrop() const { return m_backdrop; }
    bool isComposited() const { return m_composited; }
    // The backdrop without a compositor, black, in `region` of the painter's device; the
    // content paints it under its tiles.
    static void fillOpaque(QPainter& painter, const QRegion& region);
    static constexpr QRgb opaqueBlack = 0xff000000u;

Q_SIGNALS:
    // The window was shown, hidden or exposed: whether it can be seen now.
    void exposureChanged(bool exposed);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Move {
        QPoint pointer; // where the press was, on the screen
        QPoint window;  // where the window was then
    };

    void watchHandle();
    // The grid at its own size, scrolled by at most what does not fit in the window.
    void placeContent();
    bool scroll(const QPoint& by);
    void endMove();

    PurrlotWindowController& m_controller;
    const Settings& m_settings;
    bool m_composited = false;
    QWidget* m_content = nullptr;
    QColor m_backdrop = Qt::black;
    QVariantAnimation m_fade;
    bool m_watchingHandle = false;
    QPoint m_scroll;
    std::optional<Move> m_move;
};

} // namespace purrlot
