#pragma once

#include <QAbstractButton>
#include <QString>

namespace purrlot {

class SearchKeyViews;
class SearchModel;

// One of the two capsule buttons under the query field: the source filter or the time range.
// Shows the current choice and opens its menu of choices on a click; the choices go to the
// model. Takes part in the panel's keyboard order.
class FilterButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { source, time };

    FilterButton(Kind kind, SearchModel& model, SearchKeyViews& keyViews,
                 QWidget* parent = nullptr);
    ~FilterButton() override;

    Kind kind() const { return m_kind; }
    // The label of the current choice, and whether it narrows the search.
    void update(const QString& value, bool narrowed);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind m_kind;
};

} // namespace purrlot
