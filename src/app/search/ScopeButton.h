#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QSize>
#include <QString>
#include <optional>

class QPalette;

namespace purrlot {

class SearchKeyViews;

// A small capsule button of the search panel's filter bar: a symbol, the current choice and a
// down chevron. Draws its own background for hover, press, open menu, a narrowing choice and
// Increase Contrast, and takes part in the panel's keyboard order.
class ScopeButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Symbol { stack, clock };

    // The colours the capsule is painted with, named as the system names them; the button's
    // palette resolves them, so light and dark come out right.
    enum class Ink { clear, accent, label, secondaryLabel, quaternaryLabel };
    struct Tint {
        Ink ink = Ink::clear;
        double alpha = 1;
        bool operator==(const Tint&) const = default;
    };
    struct Look {
        Tint fill;
        // Drawn 1 wide; only while Increase Contrast is on.
        std::optional<Ink> border;
        bool operator==(const Look&) const = default;
    };
    struct State {
        bool narrowed = false;
        bool enabled = true;
        // Pressed or with its menu open.
        bool active = false;
        bool hovered = false;
        bool increaseContrast = false;
    };
    static Look look(const State& state);
    static QColor colour(Tint tint, const QPalette& palette);
    // Room for the symbol, the choice and the chevron (`standardWidth`), padded and rounded up
    // to a whole point; always 20 high.
    static QSize sizeFor(double standardWidth);

    explicit ScopeButton(SearchKeyViews& keyViews, QWidget* parent = nullptr);
    ~ScopeButton() override;

    // Shows the current choice; `narrowed` draws it in the accent colour.
    void showValue(const QString& value, Symbol symbol, bool narrowed);
    const QString& value() const { return m_value; }
    bool isNarrowed() const { return m_narrowed; }
    bool isHovered() const { return m_hovered; }
    bool isMenuOpen() const { return m_menuOpen; }
    // The system's Increase Contrast setting, as the board reads it; gives the capsule a border.
    void setIncreaseContrast(bool on);
    bool increaseContrast() const { return m_increaseContrast; }
    // What the button looks like now.
    Look currentLook() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Holds the pressed look while the button's menu is open.
    void setMenuOpen(bool open);
    // Hovered when the pointer is over the button in a visible window.
    void refreshHover();

    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void setHovered(bool hovered);
    // The symbol, the gap, the choice, a space and the chevron, side by side.
    double standardWidth() const;

    SearchKeyViews* m_keyViews;
    QString m_value;
    Symbol m_symbol = Symbol::stack;
    bool m_narrowed = false;
    bool m_hovered = false;
    bool m_menuOpen = false;
    bool m_increaseContrast = false;
};

} // namespace purrlot
