#pragma once

#include "core/search/SearchSourceFilter.h"
#include "core/search/SearchTimeRange.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace purrlot {

// One search request: the typed text, the two filters and the hidden switch, with the text's
// terms folded once so that matching an entry only compares bytes.
struct SearchQuery {
    QString text; // as typed
    SearchSourceFilter source = SearchSourceFilter::all;
    SearchTimeRange time = SearchTimeRange::any;
    bool includeHidden = false;
    QStringList terms;                                // folded, in the order typed
    std::vector<std::vector<std::uint8_t>> termBytes; // the UTF-8 of each term

    SearchQuery() = default;
    // Terms are the text's white-space separated pieces, folded, with leading punctuation
    // dropped ("#parser" looks for "parser"); trailing punctuation stays.
    SearchQuery(QString text, SearchSourceFilter source, SearchTimeRange time, bool includeHidden);

    bool isEmpty() const { return terms.isEmpty(); }
    bool isNarrowed() const
    {
        return source != SearchSourceFilter::all || time != SearchTimeRange::any;
    }

    bool operator==(const SearchQuery&) const = default;
};

} // namespace purrlot
