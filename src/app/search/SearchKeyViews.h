#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <vector>

class QLineEdit;

namespace purrlot {

// The search panel's keyboard order: the query field, then the source and the time filter
// buttons. Holds them weakly; the panel controller owns it and focuses the field on opening.
class SearchKeyViews {
public:
    enum Slot { source = 0, time = 1 };

    void setField(QLineEdit* field);
    QLineEdit* field() const;
    // Puts a filter button into its slot.
    void registerFilter(QWidget* view, Slot slot);
    QWidget* filter(Slot slot) const;

    // Gives the query field focus with its whole text selected.
    void focusField();
    // Moves focus from `from` to the view `by` places further on in the order, wrapping.
    void step(QWidget* from, int by);

    // The views Tab walks through, the field first; views that have gone are left out. Tab
    // always moves between controls here, as it does everywhere on this desktop.
    std::vector<QWidget*> order() const;

    // Gives a text field focus with its whole text selected, when it sits in a window and
    // takes input; leaves it alone otherwise.
    static void focus(QLineEdit* field);

private:
    QPointer<QLineEdit> m_field;
    std::array<QPointer<QWidget>, 2> m_filters;
};

} // namespace purrlot
