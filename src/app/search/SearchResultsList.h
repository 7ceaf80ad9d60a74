#pragma once

#include "core/search/SearchEntry.h"
#include "core/search/SearchQuery.h"
#include "core/search/SearchResults.h"
#include "core/search/SearchScrollTarget.h"

#include <QAbstractScrollArea>
#include <QString>
#include <functional>
#include <optional>

namespace purrlot {

class Clock;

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
    ~SearchResultsList() override;

    // Shows the rows of `results`. A `generation` other than the last rebuilds the list and
    // puts it back at its top; a `scrollTarget` other than the last brings its row into view.
    void show(const SearchResults& results, const SearchQuery& query,
              const std::optional<QString>& selection,
              const std::optional<SearchScrollTarget>& scrollTarget, int generation);
};

} // namespace purrlot
