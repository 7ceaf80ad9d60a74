/*
 * Lays search results out as one scrolling column of section headers and rows, paints the part in
 * view and reports pointer moves, clicks and accessible presses through closures. `show` takes in
 * new results: `build` turns them into items with fixed tops, the scroll range follows from those,
 * and then a scroll target is followed. Painting, hit testing, tooltips and accessibility all read
 * the same items and the scroll bar's value. Texts and layouts are made on demand and cached by
 * item index, so whatever changes the rows must drop their cache entries. A repeating task moves
 * the rows' time on while the list is on show.
 */
#include "app/search/SearchResultsList.h"

#include "core/base/Clock.h"
#include "core/search/SearchSection.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QDir>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace purrlot {

namespace {

// Where a header's text starts; on the right its band ends at `SearchRow::outerInset` instead.
constexpr double headerInset = 20;
constexpr double headerSize = 11;

// One header or row as accessibility reads it: a heading, or a button that clicks its row.
// It holds its item's key, not its place, so that it stays right while the rows move.
class ItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ItemAccessible(SearchResultsList* list, QString key) : m_list(list), m_key(std::move(key)) {}

    // Turns false by itself once the key's item has left the list, because the index is looked up
    // at each call.
    bool isValid() const override { return index() >= 0; }
    // No QObject stands behind an item, so Qt can't find this interface through one: it is reached
    // by the id it was registered under, kept in `m_accessible`.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_list ? QAccessible::queryAccessibleInterface(m_list.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text type) const override
    {
        const int i = index();
        if (i < 0 || type != QAccessible::Name)
            return {};
        return m_list->itemLabel(i);
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const int i = index();
        if (i < 0)
            return {};
        // `itemRect` is relative to the viewport and already takes the scrolling into account, so
        // only the corner needs mapping to the screen.
        const QRect local = m_list->itemRect(i);
        return QRect(m_list->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    QAccessible::Role role() const override
    {
        const SearchResultsList::Item* item = this->item();
        return item && item->isHeader ? QAccessible::Heading : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state;
        const int i = index();
        if (i < 0) {
            state.invalid = true;
            return state;
        }
        const SearchResultsList::Item* item = m_list->item(i);
        if (!item->isHeader) {
            state.selectable = true;
            state.selected = item->row.selected;
        }
        // Items scrolled out of view remain children of the list; this flag is what tells them
        // from the visible ones.
        if (!m_list->itemRect(i).intersects(m_list->viewport()->rect()))
            state.offscreen = true;
        return state;
    }

    // The cast matters: the result is a void pointer, and with two base classes the action part
    // lies at another address than `this`. Headers answer null, so they offer no press.
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        const SearchResultsList::Item* item = this->item();
        if (type == QAccessible::ActionInterface && item && !item->isHeader)
            return static_cast<QAccessibleActionInterface*>(this);
        return nullptr;
    }

    QStringList actionNames() const override
    {
        const SearchResultsList::Item* item = this->item();
        if (!item || item->isHeader)
            return {};
        return {pressAction()};
    }
    // Looks the row up anew, so a press on a row that has gone does nothing; `activate` itself
    // turns headers away.
    void doAction(const QString& name) override
    {
        const int i = index();
        if (i >= 0 && name == pressAction())
            m_list->activate(i);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    int index() const { return m_list ? m_list->indexOf(m_key) : -1; }
    const SearchResultsList::Item* item() const
    {
        const int i = index();
        return i < 0 ? nullptr : m_list->item(i);
    }

    // Becomes null when the list is destroyed, which makes `index` return -1 and the interface
    // invalid rather than leaving a dangling pointer.
    QPointer<SearchResultsList> m_list;
    QString m_key;
};

} // namespace

// The list as accessibility reads it: its headers and rows are its children, in order.
class SearchResultsListAccessible final : public QAccessibleWidget {
public:
    explicit SearchResultsListAccessible(SearchResultsList* list)
        : QAccessibleWidget(list, QAccessible::List)
    {
    }

    int childCount() const override { return list()->itemCount(); }

    // Hands out one interface per item key: one made earlier is returned again while Qt still
    // knows its id. Otherwise a new one is made and its id replaces the old entry.
    QAccessibleInterface* child(int index) const override
    {
        const SearchResultsList::Item* item = list()->item(index);
        if (!item)
            return nullptr;
        const QString key = item->key();
        auto found = list()->m_accessible.find(key);
        if (found != list()->m_accessible.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second))
                return known;
        }
        auto* made = new ItemAccessible(list(), key);
        // Registering gives the object to Qt's accessibility cache; `forgetAccessibility` has it
        // deleted through this id once its item is gone.
        list()->m_accessible[key] = QAccessible::registerAccessibleInterface(made);
        return made;
    }

    // Goes from interface to key to present place, so the answer stays right after rows have
    // moved. An interface that `child` didn't hand out gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (const auto& [key, id] : list()->m_accessible) {
            if (QAccessible::accessibleInterface(id) == child)
                return list()->indexOf(key);
        }
        return -1;
    }

    // The point comes in screen coordinates and is brought into the viewport's, the ones
    // `itemRect` uses.
    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point = list()->viewport()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < list()->itemCount(); ++i) {
            if (list()->itemRect(i).contains(point))
                return child(i);
        }
        return nullptr;
    }

private:
    SearchResultsList* list() const { return static_cast<SearchResultsList*>(widget()); }
};

namespace {

QAccessibleInterface* accessibleFactory(const QString& key, QObject* object)
{
    // Qt asks with the class name from the meta-object, namespace included, so renaming the class
    // or its namespace means changing this string too. Null for other classes leaves them to other
    // factories.
    if (key == QLatin1String("purrlot::SearchResultsList")) {
        if (auto* list = qobject_cast<SearchResultsList*>(object))
            return new SearchResultsListAccessible(list);
    }
    return nullptr;
}

} // namespace

// Identifies an item across rebuilds. The prefixes keep a row whose id equals a section's name
// apart from that header; the look-ups by row id below spell the same "row:" prefix and must
// change along with it.
QString SearchResultsList::Item::key() const
{
    return isHeader ? QStringLiteral("header:") + toString(section)
                    : QStringLiteral("row:") + row.entry.id;
}

SearchResultsList::SearchResultsList(Closures closures, const Clock& clock, QWidget* parent)
    : QAbstractScrollArea(parent), m_closures(std::move(closures)), m_clock(clock),
      m_ownScheduler(std::make_unique<QtScheduler>()), m_scheduler(m_ownScheduler.get()),
      m_home(QDir::homePath()), m_now(clock.now())
{
    // A static local runs its initialiser once per process, so a second list doesn't install the
    // factory again.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The panel's material shows through between the rows.
    viewport()->setAutoFillBackground(false);
    // The query field keeps the keyboard: the list is driven from there, and a click on a row
    // must not take the focus from it.
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and `mouseMoveEvent` could not
    // report the row under a resting hand's pointer.
    viewport()->setMouseTracking(true);
    verticalScrollBar()->setSingleStep(int(SearchRow::height / 2));
}

// Delegates first, which makes a scheduler of its own, then swaps in the caller's. That one is
// only pointed to, so it must outlive the list.
SearchResultsList::SearchResultsList(Closures closures, const Clock& clock, Scheduler& scheduler,
                                     QWidget* parent)
    : SearchResultsList(std::move(closures), clock, parent)
{
    m_ownScheduler.reset();
    m_scheduler = &scheduler;
}

// The order counts: the timeline goes first, so that no tick reaches a list being taken down. With
// the items cleared, `indexOf` finds no key, and `forgetAccessibility` therefore deletes every
// interface still registered.
SearchResultsList::~SearchResultsList()
{
    m_timeline.reset();
    m_items.clear();
    forgetAccessibility();
}

// A new generation means a list made anew: scrolled to the top with its cache dropped. The same
// generation updates in place and keeps the scroll position, unless a new target asks for a row.
void SearchResultsList::show(const SearchResults& results, const SearchQuery& query,
                             const std::optional<QString>& selection,
                             const std::optional<SearchScrollTarget>& scrollTarget, int generation)
{
    const bool first = !m_built;
    const bool rebuilt = first || generation != m_generation;
    m_built = true;
    m_generation = generation;
    m_query = query;
    m_selection = selection;
    if (rebuilt) {
        // A list made anew starts at its top, its timeline counting from now, and takes the
        // scroll target it was made with as already followed.
        m_now = m_clock.now();
        // With no old items to compare with, `build` can't carry over any drawing from the
        // generation before.
        m_drawn.clear();
        m_items.clear();
    }
    // Items first, then the range: the range is worked out from the items' tops, and following a
    // target needs both.
    build(results, query, selection);
    updateScrollRange();
    if (rebuilt) {
        verticalScrollBar()->setValue(0);
        // A row awaited from the generation before is dropped here; a target that counts for this
        // one is set again below.
        m_pendingFollow.reset();
        viewport()->update();
        if (isVisible())
            startTimeline();
        // A list rebuilt because rows went away comes with a request for the row the user
        // had chosen: it goes back there rather than staying at its top.
        if (!first && scrollTarget && scrollTarget != m_scrollTarget)
            follow(scrollTarget->id);
    } else if (scrollTarget && scrollTarget != m_scrollTarget) {
        follow(scrollTarget->id);
    }
    // Stored even when empty, so a target that comes back after an empty one counts as new and is
    // followed again.
    m_scrollTarget = scrollTarget;
}

// Tops add up without gaps. With headers 30 high and rows 40, a group of two rows followed by
// another group gives tops 0, 30, 70 and 110.
void SearchResultsList::build(const SearchResults& results, const SearchQuery& query,
                              const std::optional<QString>& selection)
{
    std::vector<Item> items;
    items.reserve(results.rows.size() + results.groups.size());
    double top = 0;
    for (const SearchGroup& group : results.groups) {
        items.push_back(Item{true, top, group.section, {}});
        top += headerHeight;
        for (const SearchEntry& entry : group.rows) {
            const bool selected = selection && *selection == entry.id;
            items.push_back(
                Item{false, top, group.section, SearchRow{entry, query, selected, m_now}});
            top += SearchRow::height;
        }
    }

    // A row equal to the one it replaces keeps its drawing: only what changed is painted again.
    const bool samePlaces =
        items.size() == m_items.size() &&
        std::equal(items.begin(), items.end(), m_items.begin(), [](const Item& a, const Item& b) {
            // Only kind, place and identity count here; a row whose content or selection changed
            // is caught by the row comparison below. The tops can be compared exactly, since equal
            // sequences add up the same numbers in the same order.
            return a.isHeader == b.isHeader && a.top == b.top && a.key() == b.key();
        });
    std::map<int, Drawn> kept;
    QRegion changed;
    for (int i = 0; i < int(items.size()); ++i) {
        // A header's look depends on its section alone, which its key already covers. Rows on both
        // sides carry the same `m_now`, because `tick` writes the new time into the existing rows
        // as well.
        const bool same = samePlaces && (items[std::size_t(i)].isHeader ||
                                         items[std::size_t(i)].row == m_items[std::size_t(i)].row);
        if (same) {
            if (auto found = m_drawn.find(i); found != m_drawn.end())
                kept.emplace(i, std::move(found->second));
        } else if (samePlaces) {
            // Still measured on the old items, which is right because every place is the same in
            // both lists.
            changed += itemRect(i);
        }
    }
    m_items = std::move(items);
    m_drawn = std::move(kept);
    // Must follow the exchange of the items: it keeps the interfaces whose keys are in the new
    // list and deletes the others.
    forgetAccessibility();
    // Sent when items moved or a row's content changed, and skipped when nothing did, so that
    // readers aren't told to read the list again for nothing.
    if (QAccessible::isActive() && (!samePlaces || !changed.isEmpty())) {
        QAccessibleEvent event(this, QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&event);
    }
    if (!samePlaces)
        viewport()->update();
    else if (!changed.isEmpty())
        viewport()->update(changed);
}

void SearchResultsList::tick()
{
    m_now = m_clock.now();
    for (Item& item : m_items)
        item.row.now = m_now;
    // Every age and detail line may move on; only the visible rows are painted.
    m_drawn.clear();
    viewport()->update();
}

// Assigning replaces the task held before, so the list holds one timeline at a time however often
// this is called.
void SearchResultsList::startTimeline()
{
    m_timeline = m_scheduler->every(redrawInterval, [this] { tick(); });
}

void SearchResultsList::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    // The list has its size now (a pending resize comes before the show).
    if (const std::optional<QString> id = std::exchange(m_pendingFollow, std::nullopt)) {
        // The range has to be right before scrolling, since the scroll bar clamps a value to it.
        // If the awaited row has gone meanwhile, its index is -1 and `scrollToShow` does nothing.
        updateScrollRange();
        scrollToShow(indexOf(QStringLiteral("row:") + *id));
    }
    // No ticks come while the list is hidden, so the time is brought up to date at once instead of
    // after the first interval.
    tick();
    startTimeline();
}

void SearchResultsList::hideEvent(QHideEvent* event)
{
    QAbstractScrollArea::hideEvent(event);
    m_timeline.reset();
}

// The home folder goes into the rows' texts, so cached texts are dropped, not just repainted.
void SearchResultsList::setHome(const QString& home)
{
    m_home = home;
    m_drawn.clear();
    viewport()->update();
}

double SearchResultsList::contentHeight() const
{
    if (m_items.empty())
        return 0;
    const Item& last = m_items.back();
    return last.top + (last.isHeader ? headerHeight : SearchRow::height) + bottomSpace;
}

// Rounded up so that the last fraction of a pixel can be reached: content 500.5 high in a viewport
// of 300 scrolls to 501 - 300 = 201. Content shorter than the viewport gives a range of 0.
void SearchResultsList::updateScrollRange()
{
    const int page = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(page);
    bar->setRange(0, std::max(0, int(std::ceil(contentHeight())) - page));
}

// Scrolls as little as needed and not at all for a row in full view. With 300 shown from 0, a row
// from 280 to 320 moves the bar to 20. In a viewport only 30 high, 320 - 30 = 290 would cut off
// the row's top, so the smaller value, 280, wins. Takes row indexes: the bottom is reckoned with a
// row's height.
void SearchResultsList::scrollToShow(int index)
{
    if (index < 0)
        return;
    const Item& item = m_items[std::size_t(index)];
    const int top = int(std::floor(item.top));
    const int bottom = int(std::ceil(item.top + SearchRow::height));
    QScrollBar* bar = verticalScrollBar();
    const int shown = viewport()->height();
    if (top < bar->value())
        bar->setValue(top);
    else if (bottom > bar->value() + shown)
        bar->setValue(std::min(top, bottom - shown));
}

// A hidden list may not have its final size yet, so the row is kept for `showEvent`; a later
// request replaces an earlier one.
void SearchResultsList::follow(const QString& id)
{
    if (!isVisible()) {
        m_pendingFollow = id;
        return;
    }
    scrollToShow(indexOf(QStringLiteral("row:") + id));
}

// No pixels are shifted: painting reads the scroll bar's value, so a repaint shows the new
// position.
void SearchResultsList::scrollContentsBy(int, int)
{
    viewport()->update();
}

// Layouts need no clearing here: `drawn` sees the new width and lays a row out again when it is
// next used.
void SearchResultsList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollRange();
}

// The pointer leads into `m_items` and holds only until the items are next replaced.
const SearchResultsList::Item* SearchResultsList::item(int index) const
{
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    return &m_items[std::size_t(index)];
}

int SearchResultsList::indexOf(const QString& key) const
{
    for (int i = 0; i < int(m_items.size()); ++i) {
        if (m_items[std::size_t(i)].key() == key)
            return i;
    }
    return -1;
}

// In viewport coordinates, and possibly outside the visible part. An index out of range gives an
// empty rectangle, which contains no point and meets no other.
QRect SearchResultsList::itemRect(int index) const
{
    const Item* item = this->item(index);
    if (!item)
        return {};
    const double height = item->isHeader ? headerHeight : SearchRow::height;
    const int top = int(std::lround(item->top)) - verticalScrollBar()->value();
    return QRect(0, top, viewport()->width(), int(height));
}

QRect SearchResultsList::rowRect(const QString& id) const
{
    return itemRect(indexOf(QStringLiteral("row:") + id));
}

SearchRow::Layout SearchResultsList::rowLayout(const QString& id) const
{
    const int i = indexOf(QStringLiteral("row:") + id);
    return i < 0 ? SearchRow::Layout{} : drawn(i).layout;
}

// An edge belongs to the item beneath it: with a header from 0 to 30, y = 30 gives the row after
// it. Past the last item the result is the number of items, which callers must check.
int SearchResultsList::firstItemBelow(double y) const
{
    // The first item whose bottom lies below `y`; items are in order of their tops.
    auto found =
        std::upper_bound(m_items.begin(), m_items.end(), y, [](double y, const Item& item) {
            return y < item.top + (item.isHeader ? headerHeight : SearchRow::height);
        });
    return int(found - m_items.begin());
}

// The viewport check is needed because a release after a drag can lie outside it, where adding the
// scroll offset could still hit a hidden row. The space below the last row gives -1.
int SearchResultsList::itemAt(const QPoint& point) const
{
    if (!viewport()->rect().contains(point))
        return -1;
    const double y = point.y() + verticalScrollBar()->value();
    const int i = firstItemBelow(y);
    if (i >= int(m_items.size()) || m_items[std::size_t(i)].top > y)
        return -1;
    return i;
}

QString SearchResultsList::rowAt(const QPoint& point) const
{
    const Item* found = item(itemAt(point));
    return found && !found->isHeader ? found->row.entry.id : QString();
}

// Fills the cache in two steps: texts once per entry, a negative width marking one without them,
// and the layout again whenever the width differs. The index must be valid. The reference survives
// the adding of other entries, but not a clearing of the cache.
const SearchResultsList::Drawn& SearchResultsList::drawn(int index) const
{
    const Item& item = m_items[std::size_t(index)];
    const double width = viewport()->width();
    Drawn& drawn = m_drawn[index];
    if (drawn.width < 0)
        drawn.texts = item.row.texts(QTimeZone::systemTimeZone(), QLocale(), m_home);
    if (drawn.width != width) {
        drawn.layout = item.row.layout(width, drawn.texts);
        drawn.width = width;
    }
    return drawn;
}

SearchRow::Tip SearchResultsList::toolTip(const QPoint& point) const
{
    const int i = itemAt(point);
    const Item* found = item(i);
    if (!found || found->isHeader)
        return {};
    // The row works in coordinates that start at its own top. With the row at 130 and the list
    // scrolled by 100, its top is at 30: a point at 45 is asked for as 15, and a tip area at 10
    // goes back as 40.
    const Drawn& row = drawn(i);
    const double top = found->top - verticalScrollBar()->value();
    SearchRow::Tip tip =
        found->row.toolTip(QPointF(point.x(), point.y() - top), row.layout, row.texts);
    tip.area.translate(0, top);
    return tip;
}

QString SearchResultsList::itemLabel(int index) const
{
    const Item* found = item(index);
    if (!found)
        return {};
    if (found->isHeader)
        return SearchSections::title(found->section);
    return m_closures.accessibilityLabel ? m_closures.accessibilityLabel(found->row.entry)
                                         : *found->row.entry.title;
}

// The accessible press ends in the same closure as a mouse click; headers and indexes out of range
// are ignored.
void SearchResultsList::activate(int index)
{
    const Item* found = item(index);
    if (found && !found->isHeader && m_closures.click)
        m_closures.click(found->row.entry.id);
}

void SearchResultsList::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const double offset = verticalScrollBar()->value();
    const QRect area = event->rect();
    const SearchRow::Palette colours = SearchRow::Palette::of(palette());
    const double width = viewport()->width();
    const QFont headerFont = SearchRow::font(headerSize, true);
    const QFontMetricsF headerMetrics(headerFont);
    // Starts at the first item reaching into the area to be painted and stops after the last, so
    // texts and layouts are made only for rows that are drawn.
    for (int i = firstItemBelow(offset + area.top()); i < int(m_items.size()); ++i) {
        const Item& item = m_items[std::size_t(i)];
        const double top = item.top - offset;
        // QRect's `bottom` is one less than the edge: an area from 0 with height 100 says 99, so
        // the edge is 99 + 1.
        if (top > area.bottom() + 1)
            break;
        if (item.isHeader) {
            const QRectF band(headerInset, top,
                              std::max(0.0, width - headerInset - SearchRow::outerInset),
                              headerHeight);
            painter.setFont(headerFont);
            painter.setPen(colours.secondaryLabel);
            painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                             headerMetrics.elidedText(SearchSections::title(item.section),
                                                      Qt::ElideRight, band.width()));
            continue;
        }
        const Drawn& row = drawn(i);
        // The row paints from its own top-left corner; restoring undoes the shift and whatever pen
        // or font it set, before the next item is drawn.
        painter.save();
        painter.translate(0, top);
        item.row.paint(painter, width, row.texts, row.layout, colours);
        painter.restore();
    }
}

bool SearchResultsList::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const SearchRow::Tip tip = toolTip(help->pos());
        if (tip.text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The area lets Qt hide the tip when the pointer leaves the part it belongs to, even
            // within the same row.
            QToolTip::showText(help->globalPos(), tip.text, viewport(), tip.area.toAlignedRect());
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Reports each move over a row, also when the row is the same as before; headers and empty space
// report nothing.
void SearchResultsList::mouseMoveEvent(QMouseEvent* event)
{
    QAbstractScrollArea::mouseMoveEvent(event);
    const QString id = rowAt(event->position().toPoint());
    if (!id.isEmpty() && m_closures.pointerMoved)
        m_closures.pointerMoved(id);
}

// Only remembers the row: the click waits for the release. Another button, a header or empty space
// leaves nothing remembered.
void SearchResultsList::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : QString();
    event->accept();
}

void SearchResultsList::mouseReleaseEvent(QMouseEvent* event)
{
    // Forgotten whatever comes next, so releasing another button also calls off the click. Rows
    // are compared by id, not place: if new results put another row under the pointer between
    // press and release, it isn't clicked.
    const QString pressed = std::exchange(m_pressed, QString());
    if (event->button() != Qt::LeftButton || pressed.isEmpty())
        return;
    if (rowAt(event->position().toPoint()) == pressed && m_closures.click)
        m_closures.click(pressed);
}

// Compares with the present items, so it has to run after they change. Items that stay keep their
// interface and id, and a reader holding one can go on using it.
void SearchResultsList::forgetAccessibility()
{
    for (auto it = m_accessible.begin(); it != m_accessible.end();) {
        if (indexOf(it->first) >= 0) {
            ++it;
            continue;
        }
        QAccessible::deleteAccessibleInterface(it->second);
        it = m_accessible.erase(it);
    }
}

} // namespace purrlot
