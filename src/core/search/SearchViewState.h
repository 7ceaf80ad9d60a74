#pragma once

#include "core/search/SearchRoute.h"
#include "core/search/SearchEntries.h"
#include "core/search/SearchEntry.h"
#include "core/search/SearchQuery.h"
#include "core/search/SearchRefusal.h"
#include "core/search/SearchResults.h"
#include "core/search/SearchSourceFilter.h"
#include "core/search/SearchTimeRange.h"

#include <QLocale>
#include <QPoint>
#include <QString>
#include <optional>

namespace purrlot {

class SearchModel;

// What the search panel shows, decided from the model's state alone so that the widgets only
// draw it: which of the four contents fills the result area, the query row's extras, the
// filter buttons' labels and the footer's texts and hints. Each part has its own inputs, so
// a view that follows one kind of change computes only the part that depends on it.
namespace SearchViewState {

// The query row's optional items.
struct FieldRow {
    bool showsProgress = false; // the small busy indicator while the reading hint shows
    bool showsClear = false;    // the clear button while there is text

    bool operator==(const FieldRow&) const = default;
};
FieldRow fieldRow(const QString& text, bool showsReading);

// One filter button: the current choice, and whether it narrows the search.
struct Filter {
    QString label;
    bool narrowed = false;

    bool operator==(const Filter&) const = default;
};
Filter sourceFilter(SearchSourceFilter source);
Filter timeFilter(SearchTimeRange time);

// What fills the result area.
enum class Content {
    list,       // the result rows
    blank,      // nothing published yet, or still reading with nothing to search
    noResults,  // there are sessions to search, but none matched
    nothingYet, // there is nothing to search at all
};

struct ContentInputs {
    const SearchResults& results;
    const SearchEntries& entries;
    bool hasLoaded = false;
    bool isReading = false;
    bool includeHidden = false;
};
Content content(const ContentInputs& inputs);

// The no-results placeholder. Its title quotes the text in the field as it is now, which may
// be ahead of the query the results answer; the sentence under it speaks of that query.
struct NoResults {
    QString title;
    QString description;
    // The button that sets the source to all and the time to any.
    std::optional<QString> searchEverything;

    bool operator==(const NoResults&) const = default;
};
NoResults noResults(const QString& text, const SearchQuery& query, const SearchResults& results);

// The one-line footer. With a message, only the message and the copy hint show.
struct Footer {
    std::optional<QString> message;
    // Without a message: the count as shown when it fits, and the shorter form without the
    // key hint for when it does not.
    QString count;
    QString shortCount;
    // The primary action's title, "Show in Finder" and the copy hint, each only when shown.
    std::optional<QString> primary;
    std::optional<QString> finder;
    std::optional<QString> copy;

    bool operator==(const Footer&) const = default;
};

struct FooterInputs {
    const SearchResults& results;
    std::optional<SearchRefusal> refusal;
    std::optional<SearchRoute> route;
    std::optional<QString> primaryLabel;
    const SearchEntry* selected = nullptr;
    bool showsReading = false;
    bool copied = false;
    QLocale locale;
};
Footer footer(const FooterInputs& inputs);

// The same parts straight from the model.
FieldRow fieldRow(const SearchModel& model);
Content content(const SearchModel& model);
NoResults noResults(const SearchModel& model);
Footer footer(const SearchModel& model, const QLocale& locale = QLocale());

// A pointer report over a row at `at` (screen coordinates): records it in `last` and tells
// whether the selection should follow. Only a real movement counts: the first report after
// the model was made, and a report without movement (the list scrolled or changed under a
// resting pointer), never move the selection.
bool pointerMoves(std::optional<QPoint>& last, QPoint at);

} // namespace SearchViewState

} // namespace purrlot
