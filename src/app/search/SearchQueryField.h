#pragma once

#include <QLineEdit>

namespace purrlot {

class SearchKeyViews;
class SearchModel;

// The large query field at the top of the search panel. Typing becomes the model's text;
// the arrows, page keys, Return, Escape and Tab become list moves and actions. (Named apart
// from the core's `SearchField`, the enumeration of the fields a search looks in.)
class SearchQueryField : public QLineEdit {
    Q_OBJECT

public:
    SearchQueryField(SearchModel& model, SearchKeyViews& keyViews, QWidget* parent = nullptr);
    ~SearchQueryField() override;

    // Brings the field in line with the model: the text when it differs (caret and selection
    // are left alone while they agree), whether it takes input, and the focus request counter,
    // whose every increase takes the focus once.
    void update(const QString& text, bool isEnabled, int focusRequest);

    // Rows a page key moves the selection by.
    static constexpr int page = 8;

protected:
    bool event(QEvent* event) override;

private:
    // Carries out a key the field answers itself instead of editing; false for any other key.
    bool command(const QKeyEvent& key);

    SearchModel& m_model;
    SearchKeyViews& m_keyViews;
    // The last focus request acted on; the model's counter starts at 0, so the first update
    // takes the focus.
    int m_focusRequest = -1;
};

} // namespace purrlot
