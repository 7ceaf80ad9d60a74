#pragma once

#include <QWidget>
#include <functional>

class QGraphicsEffect;
class QKeyEvent;

namespace purrlot {

// The search panel's window: a frameless tool window of 640 x 470 that stays above other
// windows (the always-on-top board too), titled "Find Session", hosting the search view. With
// a compositing manager it is a translucent rounded sheet; without one, an opaque sheet cut to
// the same rounded shape. It answers the keys its controller gives it: every key with Ctrl
// (the command key here) is offered to `keyEquivalents` before the focused control sees it,
// and Escape runs `cancel`.
class SearchPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int width = 640;
    static constexpr int height = 470;
    static constexpr double cornerRadius = 16;

    // `content` becomes the panel's child and fills it; `translucent`: a compositing manager
    // runs.
    SearchPanel(QWidget* content, bool translucent);
    ~SearchPanel() override;

    // Asked first for every key press with Ctrl that the panel's controls receive; answers
    // whether the panel takes the key, and carries it out when `act` is true (Qt asks once
    // without acting, before its shortcuts, then once more with the press).
    std::function<bool(QKeyEvent* event, bool act)> keyEquivalents;
    // Escape, wherever the focus is, unless a control took it first.
    std::function<void()> cancel;
    // Escape was pressed in the panel, before any control sees it.
    std::function<void()> escaping;
    // The panel stopped being the active window.
    std::function<void()> resigned;
    // The first paint after each showing: the window is on screen.
    std::function<void()> painted;

    QWidget* content() const { return m_content; }
    bool isTranslucent() const { return m_translucent; }
    // What assistive technology hears announcements from.
    QObject* speaker() const { return m_speaker; }

    // Draws the content scaled about its centre (1: as it is), for the opening's growth.
    void setContentScale(double scale);
    double contentScale() const { return m_scale; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_content;
    QWidget* m_speaker;
    bool m_translucent;
    bool m_paintedSinceShow = false;
    double m_scale = 1;
    QGraphicsEffect* m_scaleEffect = nullptr;
};

} // namespace purrlot
