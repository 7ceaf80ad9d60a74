#pragma once

#include "app/search/ScopeButton.h"

#include <QString>
#include <memory>

class QAction;
class QMenu;

namespace purrlot {

class SearchKeyViews;
class SearchModel;

// One of the two capsule buttons under the query field: the source filter or the time range.
// Shows the current choice and opens its menu of choices on a click; the choices go to the
// model. Takes part in the panel's keyboard order.
class FilterButton : public ScopeButton {
    Q_OBJECT

public:
    enum class Kind { source, time };

    FilterButton(Kind kind, SearchModel& model, SearchKeyViews& keyViews,
                 QWidget* parent = nullptr);
    ~FilterButton() override;

    Kind kind() const { return m_kind; }
    // The label of the current choice, and whether it narrows the search.
    void update(const QString& value, bool narrowed);

    // The menu a click opens, made afresh from the model each time: the sources with their
    // keys, ticks and switched-off ones greyed, then "Include Hidden Sessions"; or the time
    // ranges. Its items act on the model.
    std::unique_ptr<QMenu> sourceMenu();
    std::unique_ptr<QMenu> timeMenu();
    // Where the menu's top-left corner goes, in the button's coordinates: just under it.
    QPoint menuPlace() const;

    // The property of a menu item that holds how far it is indented under its group.
    static constexpr const char* indentationProperty = "indentation";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Opens the menu and returns when it has closed.
    void showMenu();
    void chooseSource(const QAction& item);
    void chooseTime(const QAction& item);

    Kind m_kind;
    SearchModel& m_model;
};

} // namespace purrlot
