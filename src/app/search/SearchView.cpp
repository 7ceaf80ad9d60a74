// PLACEHOLDER: replaced by the search view's own implementation before this lands.
#include "app/search/SearchView.h"

#include "app/search/SearchQueryField.h"

#include <QVBoxLayout>

namespace purrlot {

SearchView::SearchView(SearchModel& model, SearchKeyViews& keyViews, const Clock&,
                       QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(640, 470);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new SearchQueryField(model, keyViews, this));
    layout->addStretch();
}

SearchView::~SearchView() = default;

} // namespace purrlot
