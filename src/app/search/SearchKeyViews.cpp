#include "app/search/SearchKeyViews.h"

#include <QLineEdit>

namespace purrlot {

void SearchKeyViews::setField(QLineEdit* field)
{
    m_field = field;
}

QLineEdit* SearchKeyViews::field() const
{
    return m_field;
}

void SearchKeyViews::registerFilter(QWidget* view, Slot slot)
{
    m_filters[slot] = view;
}

QWidget* SearchKeyViews::filter(Slot slot) const
{
    return m_filters[slot];
}

void SearchKeyViews::focus(QLineEdit* field)
{
    // A field on its own is no window's control yet; a disabled one cannot take keys.
    if (!field || field->isWindow() || !field->isEnabled())
        return;
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void SearchKeyViews::focusField()
{
    focus(m_field);
}

std::vector<QWidget*> SearchKeyViews::order() const
{
    std::vector<QWidget*> views;
    if (m_field)
        views.push_back(m_field);
    for (const QPointer<QWidget>& view : m_filters)
        if (view)
            views.push_back(view);
    return views;
}

void SearchKeyViews::step(QWidget* from, int by)
{
    const std::vector<QWidget*> views = order();
    const int n = int(views.size());
    if (n == 0)
        return;
    // A key may come from a part of a view (the field's own editing widgets) rather than the
    // view itself; a view not in the order counts as the first.
    int position = 0;
    for (int i = 0; i < n; ++i) {
        if (from && (views[std::size_t(i)] == from || views[std::size_t(i)]->isAncestorOf(from))) {
            position = i;
            break;
        }
    }
    QWidget* target = views[std::size_t(((position + by) % n + n) % n)];
    if (auto* field = qobject_cast<QLineEdit*>(target))
        focus(field);
    else
        target->setFocus(Qt::TabFocusReason);
}

} // namespace purrlot
