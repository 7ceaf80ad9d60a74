// PLACEHOLDER: replaced by the query field's own implementation before this lands.
#include "app/search/SearchQueryField.h"

#include "app/search/SearchKeyViews.h"
#include "core/search/SearchModel.h"

namespace purrlot {

SearchQueryField::SearchQueryField(SearchModel& model, SearchKeyViews& keyViews, QWidget* parent)
    : QLineEdit(parent)
{
    keyViews.setField(this);
    connect(this, &QLineEdit::textEdited, &model, [&model](const QString& t) { model.setText(t); });
}

SearchQueryField::~SearchQueryField() = default;

void SearchQueryField::update(const QString& text, bool isEnabled, int)
{
    if (this->text() != text)
        setText(text);
    setEnabled(isEnabled);
}

} // namespace purrlot
