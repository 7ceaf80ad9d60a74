// PLACEHOLDER: replaced by the filter buttons' own implementation before this lands.
#include "app/search/FilterButton.h"

#include "app/search/SearchKeyViews.h"

#include <QPainter>

namespace purrlot {

FilterButton::FilterButton(Kind kind, SearchModel&, SearchKeyViews& keyViews, QWidget* parent)
    : QAbstractButton(parent), m_kind(kind)
{
    keyViews.registerFilter(this, kind == Kind::source ? SearchKeyViews::source
                                                       : SearchKeyViews::time);
}

FilterButton::~FilterButton() = default;

void FilterButton::update(const QString& value, bool) { setText(value); }

void FilterButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawText(rect(), text());
}

} // namespace purrlot
