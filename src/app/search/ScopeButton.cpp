/*
 * Draws a capsule-shaped pop-up button and handles its keyboard, hover and accessibility. The
 * setters return early when nothing changes and otherwise ask for a repaint, in which `paintEvent`
 * turns the state into colours by way of `currentLook`, `look` and `colour`. `standardWidth`
 * serves both the size hint and the painting, so the two must go on measuring the same parts.
 * Opening a menu is left to whoever handles `clicked`, who reports it through `setMenuOpen`.
 */
#include "app/search/ScopeButton.h"

#include "app/search/SearchKeyViews.h"
#include "app/search/SearchSymbol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QPainter>
#include <QPalette>
#include <cmath>

namespace purrlot {

namespace {

// Sizes in points of the panel, which are pixels here.
constexpr double fontSize = 11;    // the small system font
constexpr double symbolSize = 12;  // the box of an 11-point symbol
constexpr double symbolGap = 3;    // between the symbol and the choice
constexpr double chevronSize = 8;  // an 8-point semibold chevron
constexpr double chevronWidth = 7; //
constexpr double padding = 16;     // both sides together
constexpr int capsuleHeight = 20;

// A pixel size keeps the text in step with the pixel constants above whatever the screen's
// resolution; family and weight stay those of the widget's font.
QFont valueFont(const QFont& base)
{
    QFont font = base;
    font.setPixelSize(int(fontSize));
    return font;
}

// Read out as a pop-up button whose value is the current choice.
class ScopeButtonAccessible : public QAccessibleWidget {
public:
    explicit ScopeButtonAccessible(ScopeButton* button)
        : QAccessibleWidget(button, QAccessible::ButtonMenu)
    {
    }

    // The cast holds because the constructor accepts nothing but a ScopeButton.
    ScopeButton* button() const { return static_cast<ScopeButton*>(widget()); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return button()->value();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.hasPopup = true;
        // The mouse button is up again while the menu is open, so `isDown()` alone would report
        // the button as released.
        s.pressed = button()->isDown() || button()->isMenuOpen();
        return s;
    }

    QStringList actionNames() const override
    {
        if (!button()->isEnabled())
            return QAccessibleWidget::actionNames();
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& name) override
    {
        // `click()` emits `clicked`, so assistive tools open the menu by the same route as the
        // mouse.
        if (button()->isEnabled() && (name == showMenuAction() || name == pressAction()))
            button()->click();
        else
            QAccessibleWidget::doAction(name);
    }
};

// Qt offers objects of other classes to this factory too; null leaves those to Qt's other
// factories. The cast also accepts derived classes such as FilterButton.
QAccessibleInterface* accessibleScopeButton(const QString&, QObject* object)
{
    if (auto* button = qobject_cast<ScopeButton*>(object))
        return new ScopeButtonAccessible(button);
    return nullptr;
}

} // namespace

// The order of the tests is the precedence. A narrowed, enabled button under the pointer gets the
// accent at 0.22, but 0.3 once it is pressed or its menu is open, since active is tested before
// hover.
ScopeButton::Look ScopeButton::look(const State& s)
{
    // A border is passed on only with increased contrast; otherwise the fill alone tells the
    // states apart.
    auto shown = [&s](Tint fill, std::optional<Ink> border) {
        return Look{fill, s.increaseContrast ? border : std::nullopt};
    };
    const bool hover = s.hovered && s.enabled;
    if (s.narrowed) {
        if (!s.enabled)
            return shown({Ink::accent, 0.08}, Ink::accent);
        if (s.active)
            return shown({Ink::accent, 0.3}, Ink::accent);
        if (hover)
            return shown({Ink::accent, 0.22}, Ink::accent);
        return shown({Ink::accent, 0.15}, Ink::accent);
    }
    if (s.active)
        return shown({Ink::label, 0.17}, Ink::secondaryLabel);
    if (hover)
        return shown({Ink::quaternaryLabel, 1}, Ink::secondaryLabel);
    return shown({Ink::clear, 1}, std::nullopt);
}

QColor ScopeButton::colour(Tint tint, const QPalette& palette)
{
    QColor c;
    switch (tint.ink) {
    case Ink::clear:
        return Qt::transparent;
    case Ink::accent:
        c = palette.color(QPalette::Highlight);
        break;
    case Ink::label:
        c = palette.color(QPalette::WindowText);
        break;
    case Ink::secondaryLabel:
        // The system's secondary and quaternary labels are the label colour, fainter.
        c = palette.color(QPalette::WindowText);
        c.setAlphaF(float(c.alphaF() * 0.5));
        break;
    case Ink::quaternaryLabel:
        c = palette.color(QPalette::WindowText);
        c.setAlphaF(float(c.alphaF() * 0.1));
        break;
    }
    // Multiplies rather than replaces the alpha, so the fainter inks stay fainter: an opaque text
    // colour as `secondaryLabel` with a tint of 1 ends at 0.5.
    c.setAlphaF(float(c.alphaF() * tint.alpha));
    return c;
}

// Rounds up so that a fraction of a pixel is not cut off: a width of 82.4 plus 16 of padding is
// 98.4, which gives 99 by 20.
QSize ScopeButton::sizeFor(double standardWidth)
{
    return QSize(int(std::ceil(standardWidth + padding)), capsuleHeight);
}

ScopeButton::ScopeButton(SearchKeyViews& keyViews, QWidget* parent)
    : QAbstractButton(parent), m_keyViews(&keyViews)
{
    // The static's initialiser runs once per process, with the first button made, so later buttons
    // do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleScopeButton);
        return true;
    }();
    Q_UNUSED(installed);
    // Only Tab brings the keyboard here: a click that chooses a filter leaves it with the
    // query, so typing, Return and Space go on working there.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

ScopeButton::~ScopeButton() = default;

void ScopeButton::showValue(const QString& value, Symbol symbol, bool narrowed)
{
    if (value == m_value && symbol == m_symbol && narrowed == m_narrowed)
        return;
    const bool valueChanged = value != m_value;
    m_value = value;
    m_symbol = symbol;
    m_narrowed = narrowed;
    // Only a new value is announced; a change of symbol or narrowing alone just repaints.
    if (valueChanged && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
    // The width follows the text and the size policy is fixed, so the layout has to ask for the
    // size hint again.
    updateGeometry();
    QWidget::update();
}

void ScopeButton::setIncreaseContrast(bool on)
{
    if (on == m_increaseContrast)
        return;
    m_increaseContrast = on;
    QWidget::update();
}

// An open menu counts as active, which keeps the pressed look after the mouse button has been
// released.
ScopeButton::Look ScopeButton::currentLook() const
{
    return look({.narrowed = m_narrowed,
                 .enabled = isEnabled(),
                 .active = isDown() || m_menuOpen,
                 .hovered = m_hovered,
                 .increaseContrast = m_increaseContrast});
}

double ScopeButton::standardWidth() const
{
    const QFontMetricsF metrics(valueFont(font()));
    // The extra space holds the chevron off the text, and `paintEvent` advances by the same
    // amount. If text and space take 60, the sum is 12 + 3 + 60 + 7 = 82.
    return symbolSize + symbolGap + metrics.horizontalAdvance(m_value + u' ') + chevronWidth;
}

QSize ScopeButton::sizeHint() const
{
    return sizeFor(standardWidth());
}

QSize ScopeButton::minimumSizeHint() const
{
    return sizeHint();
}

void ScopeButton::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    QWidget::update();
}

void ScopeButton::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    QWidget::update();
}

// Asks for the pointer's real position instead of relying on enter and leave events, which a popup
// or a change of window can swallow. A hidden button counts as not hovered.
void ScopeButton::refreshHover()
{
    setHovered(isVisible() && window()->isVisible() &&
               rect().contains(mapFromGlobal(QCursor::pos())));
}

bool ScopeButton::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::ShortcutOverride: {
        // Escape and Tab are the button's own, ahead of the window's shortcuts.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab) {
            // Accepting the override makes Qt deliver the key here as an ordinary press instead of
            // firing a shortcut; the Tab case below and `keyPressEvent` then act on it.
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::KeyPress: {
        // Before Qt's own Tab chain: the panel's order is the field and the two buttons.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Shift+Tab may arrive as Backtab or as Tab with Shift held; both step back.
            const bool back =
                key->key() == Qt::Key_Backtab || key->modifiers().testFlag(Qt::ShiftModifier);
            m_keyViews->step(this, back ? -1 : 1);
            event->accept();
            // Returning without the base class keeps QWidget from moving the focus a second time.
            return true;
        }
        break;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        refreshHover();
        break;
    default:
        break;
    }
    return QAbstractButton::event(event);
}

void ScopeButton::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Back to the query: Escape here must not close the panel.
        m_keyViews->focusField();
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Not the button's: Qt's buttons would walk its own focus chain, out of the panel's
        // order and into the result list.
        event->ignore();
        return;
    default:
        break;
    }
    // Space gets through to Qt's button here, which turns it into a click.
    QAbstractButton::keyPressEvent(event);
}

void ScopeButton::mousePressEvent(QMouseEvent* event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    QAbstractButton::mousePressEvent(event);
}

void ScopeButton::mouseReleaseEvent(QMouseEvent* event)
{
    // A click opens the menu, and returns when it has closed; the pointer may have moved on.
    QPointer<ScopeButton> self = this;
    // This may emit `clicked`, whose slot can run an event loop in which the button is deleted;
    // hence the check of `self` before the hover is touched.
    QAbstractButton::mouseReleaseEvent(event);
    if (self)
        refreshHover();
}

void ScopeButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    setHovered(true);
}

void ScopeButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ScopeButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // These changes can alter what is painted without passing through any of the setters, so the
    // repaint is requested here.
    switch (event->type()) {
    case QEvent::EnabledChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        QWidget::update();
        break;
    default:
        break;
    }
}

void ScopeButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& palette = this->palette();
    const QRectF bounds = rect();
    // Half the height makes the ends semicircles: 10 for a capsule of 20.
    const double radius = bounds.height() / 2;

    const Look shown = currentLook();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour(shown.fill, palette));
    painter.drawRoundedRect(bounds, radius, radius);
    if (shown.border) {
        painter.setPen(QPen(colour({*shown.border, 1}, palette), 1));
        painter.setBrush(Qt::NoBrush);
        // A pen straddles its path, so the outline moves in by half the pen's width to stay inside
        // the widget: 0.5 for this 1-pixel border, 1 for the 2-pixel focus ring below.
        const QRectF inside = bounds.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    }
    if (hasFocus()) {
        // The focus ring follows the capsule.
        QColor ring = palette.color(QPalette::Highlight);
        ring.setAlphaF(0.5F);
        painter.setPen(QPen(ring, 2));
        painter.setBrush(Qt::NoBrush);
        const QRectF inside = bounds.adjusted(1, 1, -1, -1);
        painter.drawRoundedRect(inside, inside.height() / 2, inside.height() / 2);
    }

    // Set only after the capsule and ring are drawn, so it fades the symbol, text and chevron; the
    // fill has already been chosen by `look`.
    if (!isEnabled())
        painter.setOpacity(0.5);
    // A narrowed button shows text and symbols alike in the accent; otherwise the symbols are
    // fainter than the text.
    const Ink textInk = m_narrowed ? Ink::accent : Ink::label;
    const Ink tintInk = m_narrowed ? Ink::accent : Ink::secondaryLabel;
    const QColor text = colour({textInk, 1}, palette);
    const QColor tint = colour({tintInk, 1}, palette);

    const QFont font = valueFont(this->font());
    const QFontMetricsF metrics(font);
    const double midY = bounds.height() / 2;
    // Centres the contents and starts them on a whole pixel: 82.4 in a width of 99 leaves 8.3 on
    // the left, rounded to 8.
    double x = std::round((bounds.width() - standardWidth()) / 2);
    SearchSymbol::paint(painter,
                        m_symbol == Symbol::clock ? QStringLiteral("clock")
                                                  : QStringLiteral("square.stack.3d.up"),
                        QPointF(x + symbolSize / 2, midY), symbolSize, tint);
    x += symbolSize + symbolGap;
    painter.setFont(font);
    painter.setPen(text);
    // Centres the line's ascent and descent on the middle: with 11 and 3 around 10 the baseline is
    // 14, so the line spans 3 to 17.
    const double baseline = midY + (metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(x, baseline), m_value);
    x += metrics.horizontalAdvance(m_value + u' ');
    SearchSymbol::paint(painter, QStringLiteral("chevron.down"),
                        QPointF(x + chevronWidth / 2, midY + 0.5), chevronSize, tint);
}

} // namespace purrlot
