#pragma once

#include "app/search/SearchRow.h"
#include "core/base/Date.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchQuery.h"
#include "core/search/SearchResults.h"
#include "core/search/SearchScrollTarget.h"
#include "core/search/SearchSection.h"

#include <QAbstractScrollArea>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace purrlot {

class Clock;
class QtScheduler;
class ScheduledTask;
class Scheduler;

// The search panel's result area: the rows of one search under their day headers, with the
// selection drawn and the query's terms emphasised. It changes nothing itself: hover, clicks
// and the spoken label of a row go through the closures the search view gives it.
class SearchResultsList : public QAbstractScrollArea {
    Q_OBJECT

public:
    struct Closures {
        // Every pointer position reported over a row; leaving a row reports nothing.
        std::function<void(const QString& id)> pointerMoved;
        // A click on a row, and the accessibility default action.
        std::function<void(const QString& id)> click;
        std::function<QString(const SearchEntry& entry)> accessibilityLabel;
    };

    // `clock` tells the rows' ages; it is read when the list is shown and every 30 s after.
    SearchResultsList(Closures closures, const Clock& clock, QWidget* parent = nullptr);
    // The same with the 30-second redraw run by `scheduler`.
    SearchResultsList(Closures closures, const Clock& clock, Scheduler& scheduler,
                      QWidget* parent = nullptr);
    ~SearchResultsList() override;

    // Shows the rows of `results`. A `generation` other than the last rebuilds the list and
    // puts it back at its top; a `scrollTarget` other than the last brings its row into view,
    // in a rebuilt list too (though not in the list's very first build).
    void show(const SearchResults& results, const SearchQuery& query,
              const std::optional<QString>& selection,
              const std::optional<SearchScrollTarget>& scrollTarget, int generation);
    using QWidget::show;

    static constexpr double headerHeight = 24;
    static constexpr double bottomSpace = 4;
    static constexpr double redrawInterval = 30; // seconds

    // Where the row of `id` lies in the viewport; empty when the list has no such row.
    QRect rowRect(const QString& id) const;
    // The parts of that row, with the band's top left as origin; empty when there is no row.
    SearchRow::Layout rowLayout(const QString& id) const;
    // The id of the row under a point of the viewport, empty over a header or below the rows.
    QString rowAt(const QPoint& point) const;
    // The tooltip at a point of the viewport; empty where there is none.
    QString toolTipAt(const QPoint& point) const { return toolTip(point).text; }
    // The time the rows are told against.
    Date now() const { return m_now; }
    // The home folder the detail line's tooltip shortens to "~".
    void setHome(const QString& home);

    // What accessibility reads of the list: its headers and rows, in order.
    struct Item {
        bool isHeader = false;
        double top = 0; // in the list's content
        SearchSection section = SearchSection::today;
        SearchRow row; // rows only
        QString key() const;
    };
    int itemCount() const { return int(m_items.size()); }
    const Item* item(int index) const;
    int indexOf(const QString& key) const;
    QRect itemRect(int index) const; // in the viewport
    QString itemLabel(int index) const;
    void activate(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // A row's texts and layout, worked out when it is first painted or asked about.
    struct Drawn {
        SearchRow::Texts texts;
        SearchRow::Layout layout;
        double width = -1;
    };

    void build(const SearchResults& results, const SearchQuery& query,
               const std::optional<QString>& selection);
    void tick();
    void startTimeline();
    void updateScrollRange();
    void scrollToShow(int index);
    // Brings the row into view now, or when the list next shows: a hidden list's sizes are
    // not the ones it will show at.
    void follow(const QString& id);
    int firstItemBelow(double y) const;
    int itemAt(const QPoint& point) const;
    const Drawn& drawn(int index) const;
    double contentHeight() const;
    void forgetAccessibility();
    SearchRow::Tip toolTip(const QPoint& point) const; // its area in the viewport

    Closures m_closures;
    const Clock& m_clock;
    std::unique_ptr<QtScheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    std::unique_ptr<ScheduledTask> m_timeline;
    QString m_home;

    bool m_built = false;
    int m_generation = 0;
    std::optional<SearchScrollTarget> m_scrollTarget;
    std::optional<QString> m_pendingFollow; // a row to bring into view once shown
    SearchQuery m_query;
    std::optional<QString> m_selection;
    Date m_now;
    std::vector<Item> m_items;
    mutable std::map<int, Drawn> m_drawn; // by item index, only what was needed
    QString m_pressed;
    // The accessibility elements made for the items, by key; dropped with their items.
    mutable std::map<QString, unsigned> m_accessible;
    friend class SearchResultsListAccessible;
};

} // namespace purrlot
