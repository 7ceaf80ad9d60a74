#pragma once

#include "app/search/SearchResultsList.h"
#include "core/search/SearchViewState.h"

#include <QPoint>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QLabel;
class QProgressBar;
class QStackedWidget;

namespace purrlot {

class Clock;
class FilterButton;
class SearchKeyViews;
class SearchModel;
class SearchQueryField;

// The whole content of the search panel, 640 x 470: the query row, the filter bar, the
// result area and the footer. Keeps no state; it shows whatever the model holds and follows
// its signals. Every control acts through the model.
class SearchView : public QWidget {
    Q_OBJECT

public:
    SearchView(SearchModel& model, SearchKeyViews& keyViews, const Clock& clock,
               QWidget* parent = nullptr);
    ~SearchView() override;

    static constexpr int width = 640;
    static constexpr int height = 470;

    // What the result list does with the pointer, a click and the spoken label of a row, all
    // through `model`. `pointer` tells where the pointer is on the screen now; `clock` dates
    // the spoken "last active".
    static SearchResultsList::Closures listClosures(SearchModel& model, const Clock& clock,
                                                    std::function<QPoint()> pointer);

protected:
    void changeEvent(QEvent* event) override;

private:
    enum Part {
        fieldRowPart = 1,
        filtersPart = 2,
        listPart = 4,
        contentPart = 8,
        footerPart = 16,
        allParts = 31,
    };
    // Marks parts to draw again on the next turn of the event loop.
    void changed(int parts);
    void render();
    void retint();

    // Each part redraws only when what it shows changed.
    void showField();
    void showFieldRow();
    void showFilters();
    void showContent();
    void showList();
    void showFooter();

    SearchModel& m_model;
    int m_dirty = 0;
    bool m_retinting = false;

    SearchQueryField* m_field = nullptr;
    QProgressBar* m_progress = nullptr;
    QAbstractButton* m_clear = nullptr;
    FilterButton* m_source = nullptr;
    FilterButton* m_time = nullptr;

    QStackedWidget* m_content = nullptr;
    QWidget* m_blank = nullptr;
    SearchResultsList* m_list = nullptr;
    QWidget* m_noResults = nullptr;
    QLabel* m_noResultsTitle = nullptr;
    QLabel* m_noResultsText = nullptr;
    QAbstractButton* m_searchEverything = nullptr;
    QWidget* m_nothingYet = nullptr;
    QLabel* m_nothingYetText = nullptr;

    QLabel* m_message = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_footer = nullptr;
    QAbstractButton* m_primary = nullptr;
    QAbstractButton* m_finder = nullptr;
    QAbstractButton* m_copy = nullptr;

    std::optional<SearchViewState::FieldRow> m_shownFieldRow;
    std::optional<SearchViewState::Filter> m_shownSource;
    std::optional<SearchViewState::Filter> m_shownTime;
    std::optional<SearchViewState::NoResults> m_shownNoResults;
    std::optional<SearchViewState::Footer> m_shownFooter;
};

} // namespace purrlot
