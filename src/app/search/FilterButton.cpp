/*
 * Builds the source or time menu afresh from the search model when the button is clicked and runs
 * it just below the button. A choice carries its filter or range as a string in the item's data,
 * which `chooseSource` or `chooseTime` parses back before writing to the model. `ChoiceMenu` adds
 * indentation and keys that work while the menu is open. A choice changes only the model; the
 * button's caption is set separately, through `update`.
 */
#include "app/search/FilterButton.h"

#include "app/search/SearchKeyViews.h"
#include "core/base/KeyNames.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchModel.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStyleOptionMenuItem>

namespace purrlot {

namespace {

const QString switchedOff = QStringLiteral("You turned this off in Settings ▸ Sources");

// A menu whose items stand indented under their group, by their indentation property.
class ChoiceMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // Works on the option being painted, so the action's own text stays unindented. Level 2 puts
    // eight spaces in front; an item without the property reads as 0 and stays flush.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        const int level = action->property(FilterButton::indentationProperty).toInt();
        if (level > 0)
            option->text.prepend(QString(level * 4, QChar(0x2002))); // en spaces
    }

    // An item's key chooses it while the menu is open, as a click would. (Qt's shortcuts of a
    // menu item act only through the menu bar or widget the menu hangs from.)
    void keyPressEvent(QKeyEvent* event) override
    {
        const QKeySequence pressed(event->keyCombination());
        for (QAction* action : actions()) {
            if (action->isEnabled() && !action->shortcut().isEmpty() &&
                action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
                // Closing ends the event loop in `exec`, but `showMenu` owns the menu until `exec`
                // returns, so the action is still alive to be triggered here.
                close();
                action->trigger();
                return;
            }
        }
        QMenu::keyPressEvent(event);
    }
};

// The key shown beside an item, written as this desktop writes keys.
void showKey(QAction& item, const QString& macKeys, const QKeySequence& keys)
{
    // QMenu draws what follows a tab in its key column and then leaves out its own rendering of
    // the shortcut set below.
    item.setText(item.text() + u'\t' + KeyNames::forDesktop(macKeys));
    item.setShortcut(keys);
}

// Only the current choice shows a mark: the others are no check boxes left empty.
void tick(QAction& item, bool on)
{
    item.setCheckable(on);
    item.setChecked(on);
}

} // namespace

FilterButton::FilterButton(Kind kind, SearchModel& model, SearchKeyViews& keyViews, QWidget* parent)
    : ScopeButton(keyViews, parent), m_kind(kind), m_model(model)
{
    setAccessibleName(kind == Kind::source ? QStringLiteral("Source")
                                           : QStringLiteral("Last active"));
    keyViews.registerFilter(this,
                            kind == Kind::source ? SearchKeyViews::source : SearchKeyViews::time);
    connect(this, &QAbstractButton::clicked, this, &FilterButton::showMenu);
}

FilterButton::~FilterButton() = default;

// Hides QWidget::update in this class, so a plain repaint has to be asked for by its qualified
// name.
void FilterButton::update(const QString& value, bool narrowed)
{
    showValue(value, m_kind == Kind::source ? Symbol::stack : Symbol::clock, narrowed);
}

void FilterButton::paintEvent(QPaintEvent* event)
{
    ScopeButton::paintEvent(event);
}

// The 4 leaves a small gap: for a button 20 pixels high the menu starts at y = 24.
QPoint FilterButton::menuPlace() const
{
    return QPoint(0, height() + 4);
}

void FilterButton::showMenu()
{
    std::unique_ptr<QMenu> menu = m_kind == Kind::time ? timeMenu() : sourceMenu();
    setMenuOpen(true);
    // `exec` runs an event loop in which the button may be deleted; the guard then keeps the lines
    // after it from touching a dead object.
    QPointer<FilterButton> self = this;
    menu->exec(mapToGlobal(menuPlace()));
    if (!self)
        return;
    setMenuOpen(false);
    // Enter and leave events can be missed while the menu holds the mouse, so the hover is worked
    // out again from the pointer's position.
    refreshHover();
}

std::unique_ptr<QMenu> FilterButton::sourceMenu()
{
    auto menu = std::make_unique<ChoiceMenu>();
    menu->setToolTipsVisible(true);
    for (const SearchSourceFilter filter : SearchSourceFilters::offered(m_model.offersT3Code())) {
        QAction* item = menu->addAction(SearchSourceFilters::label(filter));
        item->setData(toString(filter));
        item->setProperty(indentationProperty, SearchSourceFilters::indentation(filter));
        if (const std::optional<QString> key = SearchSourceFilters::shortcut(filter))
            showKey(*item, u'⌘' + *key, QKeySequence(QStringLiteral("Ctrl+") + *key));
        tick(*item, filter == m_model.source());
        if (!SearchSourceFilters::isAvailable(filter, m_model.enabled())) {
            item->setEnabled(false);
            item->setToolTip(switchedOff);
        }
        connect(item, &QAction::triggered, this, [this, item] { chooseSource(*item); });
    }
    menu->addSeparator();
    QAction* hidden = menu->addAction(SearchCopy::includeHidden());
    showKey(*hidden, QStringLiteral("⇧⌘."), QKeySequence(QStringLiteral("Ctrl+Shift+.")));
    tick(*hidden, m_model.includeHidden());
    connect(hidden, &QAction::triggered, this, [this] { m_model.toggleHidden(); });
    return menu;
}

std::unique_ptr<QMenu> FilterButton::timeMenu()
{
    auto menu = std::make_unique<ChoiceMenu>();
    const auto& ranges = SearchTimeRanges::allCases;
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        // The first range stands alone at the top; the separator and header come once, before the
        // second.
        if (i == 1) {
            menu->addSeparator();
            // A header, not a choice.
            menu->addAction(QStringLiteral("Active in the last"))->setEnabled(false);
        }
        QAction* item = menu->addAction(SearchTimeRanges::label(ranges[i]));
        item->setData(toString(ranges[i]));
        tick(*item, ranges[i] == m_model.time());
        connect(item, &QAction::triggered, this, [this, item] { chooseTime(*item); });
    }
    return menu;
}

void FilterButton::chooseSource(const QAction& item)
{
    const std::optional<SearchSourceFilter> filter =
        fromString<SearchSourceFilter>(item.data().toString());
    if (!filter)
        return;
    // The sources may have been switched since the menu was built, so the model is asked again; an
    // unavailable one beeps and leaves the filter as it was.
    if (!SearchSourceFilters::isAvailable(*filter, m_model.enabled())) {
        m_model.beep();
        return;
    }
    m_model.setSource(*filter);
}

void FilterButton::chooseTime(const QAction& item)
{
    const std::optional<SearchTimeRange> range =
        fromString<SearchTimeRange>(item.data().toString());
    if (range)
        m_model.setTime(*range);
}

} // namespace purrlot
