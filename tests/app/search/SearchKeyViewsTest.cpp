#include "app/search/SearchKeyViews.h"

#include "SearchModelRig.h"
#include "app/search/FilterButton.h"
#include "app/search/SearchQueryField.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// The query field and both filter buttons in a shown, active window.
struct Panel {
    test::SearchModelRig rig;
    SearchKeyViews keys;
    QWidget window;
    SearchQueryField* field = new SearchQueryField(*rig.model, keys, &window);
    // Another control, as the result list is: Qt's own Tab chain would visit it.
    QWidget* other = new QWidget(&window);
    FilterButton* source = new FilterButton(FilterButton::Kind::source, *rig.model, keys, &window);
    FilterButton* time = new FilterButton(FilterButton::Kind::time, *rig.model, keys, &window);

    Panel()
    {
        auto* layout = new QVBoxLayout(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(field);
        layout->addWidget(other);
        layout->addWidget(source);
        layout->addWidget(time);
        source->update(QStringLiteral("All sources"), false);
        time->update(QStringLiteral("Any time"), false);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Presses a key wherever the focus is, and names where the focus went.
    QWidget* press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        return QApplication::focusWidget();
    }
};

TEST(SearchKeyViews, TabWalksFieldSourceTimeAndBackTabTheOtherWay)
{
    Panel p;
    p.keys.focusField();
    ASSERT_EQ(QApplication::focusWidget(), p.field);
    EXPECT_EQ(p.press(Qt::Key_Tab), p.source);
    EXPECT_EQ(p.press(Qt::Key_Tab), p.time);
    EXPECT_EQ(p.press(Qt::Key_Tab), p.field);
    EXPECT_EQ(p.press(Qt::Key_Backtab, Qt::ShiftModifier), p.time);
    EXPECT_EQ(p.press(Qt::Key_Backtab, Qt::ShiftModifier), p.source);
    // The arrows are not the buttons' to move the focus with.
    EXPECT_EQ(p.press(Qt::Key_Right), p.source);
    EXPECT_EQ(p.press(Qt::Key_Left), p.source);
    EXPECT_EQ(p.press(Qt::Key_Backtab, Qt::ShiftModifier), p.field);
    // Tab moves the focus and never types into the query.
    EXPECT_EQ(p.field->text(), QString());
    EXPECT_EQ(p.rig.model->text(), QString());
}

TEST(SearchKeyViews, AViewThatWentAwayDropsOutOfTheOrder)
{
    Panel p;
    delete p.time;
    p.keys.focusField();
    EXPECT_EQ(p.press(Qt::Key_Tab), p.source);
    EXPECT_EQ(p.press(Qt::Key_Tab), p.field);
    EXPECT_EQ(p.keys.order(), (std::vector<QWidget*>{p.field, p.source}));

    // A view outside the order steps as if from the field.
    QWidget stranger(&p.window);
    p.keys.step(&stranger, 1);
    EXPECT_EQ(QApplication::focusWidget(), p.source);

    // Nothing left: stepping does nothing.
    SearchKeyViews empty;
    empty.step(p.source, 1);
    empty.focusField();
    EXPECT_EQ(QApplication::focusWidget(), p.source);
}

TEST(SearchKeyViews, EscapeOnAButtonGoesBackToTheFieldWithItsTextSelectedAndKeepsThePanel)
{
    Panel p;
    p.field->setText(QStringLiteral("parser"));
    p.rig.model->setText(QStringLiteral("parser"));
    p.time->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), p.time);

    EXPECT_EQ(p.press(Qt::Key_Escape), p.field);
    EXPECT_EQ(p.field->selectedText(), QStringLiteral("parser"));
    EXPECT_EQ(p.rig.model->text(), QStringLiteral("parser"));
    EXPECT_FALSE(p.rig.events.contains(QStringLiteral("close")));
}

TEST(SearchKeyViews, AFieldOutsideAWindowOrDisabledIsLeftAlone)
{
    Panel p;
    p.source->setFocus();
    p.field->setEnabled(false);
    p.keys.focusField();
    EXPECT_EQ(QApplication::focusWidget(), p.source);

    test::SearchModelRig rig;
    SearchKeyViews keys;
    SearchQueryField alone(*rig.model, keys);
    keys.focusField();
    EXPECT_FALSE(alone.hasFocus());
    EXPECT_EQ(QApplication::focusWidget(), p.source);
}

} // namespace
} // namespace purrlot
