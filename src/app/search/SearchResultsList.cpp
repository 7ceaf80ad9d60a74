// PLACEHOLDER: replaced by the result list's own implementation before this lands.
#include "app/search/SearchResultsList.h"

namespace purrlot {

SearchResultsList::SearchResultsList(Closures, const Clock&, QWidget* parent)
    : QAbstractScrollArea(parent)
{
}

SearchResultsList::~SearchResultsList() = default;

void SearchResultsList::show(const SearchResults&, const SearchQuery&,
                             const std::optional<QString>&,
                             const std::optional<SearchScrollTarget>&, int)
{
}

} // namespace purrlot
