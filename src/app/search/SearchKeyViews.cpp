// PLACEHOLDER: replaced by the key views' own implementation before this lands.
#include "app/search/SearchKeyViews.h"

#include <QLineEdit>

namespace purrlot {

void SearchKeyViews::setField(QLineEdit* field) { m_field = field; }
QLineEdit* SearchKeyViews::field() const { return m_field; }
void SearchKeyViews::registerFilter(QWidget* view, Slot slot) { m_filters[slot] = view; }
QWidget* SearchKeyViews::filter(Slot slot) const { return m_filters[slot]; }

void SearchKeyViews::focusField()
{
    if (m_field) {
        m_field->setFocus();
        m_field->selectAll();
    }
}

void SearchKeyViews::step(QWidget*, int) {}

} // namespace purrlot
