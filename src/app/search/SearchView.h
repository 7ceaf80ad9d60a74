#pragma once

#include <QWidget>

namespace purrlot {

class Clock;
class SearchKeyViews;
class SearchModel;

// The whole content of the search panel, 640 x 470: the query row, the filter bar, the
// result area and the footer. Keeps no state; it shows whatever the model holds and follows
// its signals. Every control acts through the model.
class SearchView : public QWidget {
    Q_OBJECT

public:
    SearchView(SearchModel& model, SearchKeyViews& keyViews, const Clock& clock,
               QWidget* parent = nullptr);
    ~SearchView() override;
};

} // namespace purrlot
