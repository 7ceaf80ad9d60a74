/*
 * Works out each part of the search panel from plain values: the query row, the filter buttons,
 * the result area, the no-results text and the footer. The overloads that take a model gather its
 * current state and hand it to the ones that take values, so the decisions are made in one place.
 * Nothing is kept between calls; the last pointer position belongs to the caller, who passes it in
 * each time.
 */
#include "core/search/SearchViewState.h"

#include "core/search/SessionActions.h"
#include "core/base/KeyNames.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchModel.h"

#include <algorithm>
#include <climits>

namespace purrlot::SearchViewState {

FieldRow fieldRow(const QString& text, bool showsReading)
{
    return {.showsProgress = showsReading, .showsClear = !text.isEmpty()};
}

Filter sourceFilter(SearchSourceFilter source)
{
    return {SearchSourceFilters::label(source), source != SearchSourceFilter::all};
}

Filter timeFilter(SearchTimeRange time)
{
    return {SearchTimeRanges::label(time), time != SearchTimeRange::any};
}

// The order of the tests matters: rows win over everything, even before loading is done, and the
// two empty messages are held back until they are known to be true.
Content content(const ContentInputs& in)
{
    if (!in.results.rows.empty())
        return Content::list;
    // Until something has loaded, an empty list says nothing about what exists, so no message is
    // given yet.
    if (!in.hasLoaded)
        return Content::blank;
    // "No results" only makes sense when something could have matched: hidden sessions that
    // the search leaves out are not something to search.
    const bool searchable =
        !in.entries.empty() &&
        (in.includeHidden || std::any_of(in.entries.begin(), in.entries.end(),
                                         [](const SearchEntry& e) { return !e.isHidden; }));
    if (searchable)
        return Content::noResults;
    // The read may still bring in sessions, so it is too early to say that there are none.
    if (in.isReading)
        return Content::blank;
    return Content::nothingYet;
}

NoResults noResults(const QString& text, const SearchQuery& query, const SearchResults& results)
{
    NoResults out;
    out.title = SearchCopy::noResultsTitle(text);
    // The count is capped before it is narrowed, since a `qsizetype` above INT_MAX would not fit
    // the `int` the text takes.
    out.description = SearchCopy::noResults(
        query.source, query.time, int(std::min<qsizetype>(results.hiddenMatches, INT_MAX)));
    // Widening the search can help only if a filter narrowed it, so the button's text stays unset
    // otherwise.
    if (query.isNarrowed())
        out.searchEverything = SearchCopy::searchEverything();
    return out;
}

Footer footer(const FooterInputs& in)
{
    Footer out;
    // One message at most is shown: a refusal comes before the route's own obstacle, and other
    // routes give none.
    if (in.refusal)
        out.message = SearchRefusals::message(*in.refusal);
    else if (in.route == SearchRoute::folderGone)
        out.message = SearchCopy::folderGone();
    else if (in.route == SearchRoute::noT3Code)
        out.message = SearchCopy::noT3Code();

    std::optional<QString> copy;
    // The hint depends on the same test that yields the command, so it never offers a copy where
    // there is nothing to copy.
    if (in.selected && SessionActions::command(*in.selected))
        copy = in.copied ? SearchCopy::copied() : KeyNames::forDesktop(u"Copy Command ⇧⌘C");

    // Returning here leaves the counts, the primary action and the Finder hint empty, but keeps
    // the copy hint.
    if (out.message) {
        out.copy = copy;
        return out;
    }
    if (in.showsReading) {
        out.count = SearchCopy::reading();
        out.shortCount = out.count;
    } else {
        out.count = in.results.countText(in.locale, true);
        out.shortCount = in.results.countText(in.locale, false);
    }
    // Without a primary action the footer is the count alone; the copy hint worked out above is
    // dropped as well.
    if (!in.primaryLabel)
        return out;
    out.primary = in.primaryLabel;
    // A recorded folder is not enough, as it may have been removed from the disk since.
    if (in.selected && in.selected->folder() && in.selected->folderExists)
        out.finder = KeyNames::forDesktop(u"Show in Finder ⌘R");
    out.copy = copy;
    return out;
}

FieldRow fieldRow(const SearchModel& model)
{
    return fieldRow(model.text(), model.showsReading());
}

Content content(const SearchModel& model)
{
    return content({.results = model.results(),
                    .entries = model.entries(),
                    .hasLoaded = model.hasLoaded(),
                    .isReading = model.isReading(),
                    .includeHidden = model.includeHidden()});
}

NoResults noResults(const SearchModel& model)
{
    return noResults(model.text(), model.query(), model.results());
}

Footer footer(const SearchModel& model, const QLocale& locale)
{
    // The inputs refer to the results rather than own them, so they are built for this one call
    // and not kept.
    return footer({.results = model.results(),
                   .refusal = model.refusal(),
                   .route = model.route(),
                   .primaryLabel = model.primaryLabel(),
                   .selected = model.selected(),
                   .showsReading = model.showsReading(),
                   .copied = model.copied(),
                   .locale = locale});
}

bool pointerMoves(std::optional<QPoint>& last, QPoint at)
{
    // Compared before `last` is overwritten. Reports at (10,10), (10,10) and (10,11), starting
    // with an empty `last`, give false, false and true.
    const bool moved = last && *last != at;
    last = at;
    return moved;
}

} // namespace purrlot::SearchViewState
