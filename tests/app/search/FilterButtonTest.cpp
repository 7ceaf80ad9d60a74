/*
 * Exercises the search panel's two filter buttons against a real search model: what their menus
 * list, what a choice does to the model and its saved settings, and how the buttons look and are
 * read out. Bar supplies both buttons in a shown window over an empty index. Tests usually change
 * the model first and then ask for a menu, because a menu keeps the state it was built with. Those
 * that open a menu by clicking queue a zero timer beforehand, since the click returns only after
 * the popup closes. Pixel checks draw the button over white and compare brightness.
 */
#include "app/search/FilterButton.h"

#include "SearchModelRig.h"
#include "app/search/SearchKeyViews.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

const QString off = QStringLiteral("You turned this off in Settings ▸ Sources");

// One menu item as the user sees it: its title ("-" for a separator), with "[x]" when ticked,
// "(off)" when disabled and ">" per level of indentation.
QString seen(const QAction* item)
{
    // Tested first because a separator has no title of its own and would otherwise come out as an
    // empty line.
    if (item->isSeparator())
        return QStringLiteral("-");
    // An item without the indentation property yields an invalid QVariant, whose toInt() is 0, so
    // it gets no prefix. The text keeps its tab and key, as in "Claude Code\tCtrl+2".
    QString line =
        QString(item->property(FilterButton::indentationProperty).toInt(), u'>') + item->text();
    if (item->isChecked())
        line += QStringLiteral(" [x]");
    // Comes after the tick, so an item that is both reads ">Design [x] (off)"; the expected
    // strings depend on this order.
    if (!item->isEnabled())
        line += QStringLiteral(" (off)");
    return line;
}

QStringList seen(const QMenu& menu)
{
    QStringList lines;
    for (const QAction* item : menu.actions())
        lines << seen(item);
    return lines;
}

// Finds an item by the identifier in its data, which stays the same whatever the title or
// position. The result is null when nothing matches, and the tests use it without checking, so
// pass only identifiers the menu is known to hold.
QAction* item(const QMenu& menu, const QString& data)
{
    for (QAction* action : menu.actions())
        if (action->data().toString() == data)
            return action;
    return nullptr;
}

// The button over a white backdrop.
QImage render(FilterButton& button)
{
    QImage image(button.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // DrawChildren without DrawWindowBackground keeps the widget's background out of the image, so
    // the white shows through wherever the button paints nothing.
    button.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Sum of the three channels, from 0 for black to 765 for white, so one number tells whether
// anything was painted at a pixel.
int lightness(const QImage& image, QPoint at)
{
    const QColor c = image.pixelColor(at);
    return c.red() + c.green() + c.blue();
}

// Both buttons in a shown window over a real, open search model.
struct Bar {
    // The order of the members matters: the window is destroyed first and deletes its child
    // buttons while the key views and the model they were given still exist.
    test::SearchModelRig rig;
    SearchKeyViews keys;
    QWidget window;
    FilterButton* source = new FilterButton(FilterButton::Kind::source, *rig.model, keys, &window);
    FilterButton* time = new FilterButton(FilterButton::Kind::time, *rig.model, keys, &window);

    explicit Bar(T3Code::Reach t3 = T3Code::Reach::threads)
    {
        // Set before the panel opens, so that a question about T3 Code during opening already gets
        // this answer.
        rig.t3 = t3;
        rig.openOver(0);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(source);
        layout->addWidget(time);
        source->update(QStringLiteral("All sources"), false);
        time->update(QStringLiteral("Any time"), false);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
};

TEST(FilterButton, TheSourceMenuOffersTheSourcesWithTheirKeysAndT3CodeOnlyWhenItIsHere)
{
    Bar without(T3Code::Reach::missing);
    ASSERT_FALSE(without.rig.model->offersT3Code());
    // The rig enables only "claude-code", which is why Cowork, Design and Chats are off while the
    // rows of Claude Code and Code are on.
    EXPECT_EQ(
        seen(*without.source->sourceMenu()),
        QStringList({"All sources\tCtrl+1 [x]", "Claude Code\tCtrl+2", ">Terminal", ">VS Code",
                     ">Agent SDK", "Claude app\tCtrl+3", ">Code", ">Cowork (off)", ">Design (off)",
                     ">Chats (off)", "-", "Include Hidden Sessions\tCtrl+Shift+."}));

    Bar with;
    ASSERT_TRUE(with.rig.model->offersT3Code());
    const std::unique_ptr<QMenu> menu = with.source->sourceMenu();
    // The 12 rows above plus T3 Code. It comes after Agent SDK as the last child of Claude Code,
    // at index 5, where "Claude app" stood before.
    EXPECT_EQ(menu->actions().size(), 13);
    EXPECT_EQ(seen(menu->actions().at(5)), QStringLiteral(">T3 Code"));
    EXPECT_EQ(menu->actions().at(5)->data().toString(), QStringLiteral("t3Code"));
    EXPECT_EQ(menu->actions().at(0)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_TRUE(menu->toolTipsVisible());
    EXPECT_EQ(item(*menu, QStringLiteral("cowork"))->toolTip(), off);
}

TEST(FilterButton, ASwitchedOffSourceStaysTickedWhenItIsTheCurrentFilterAndHiddenIsTicked)
{
    Bar bar;
    // Design is off in the rig's settings, yet the model takes it as the filter, so its row has to
    // show both states at once.
    bar.rig.model->setSource(SearchSourceFilter::design);
    bar.rig.model->setIncludeHidden(true);
    const std::unique_ptr<QMenu> menu = bar.source->sourceMenu();
    EXPECT_EQ(seen(item(*menu, QStringLiteral("design"))), QStringLiteral(">Design [x] (off)"));
    EXPECT_EQ(item(*menu, QStringLiteral("design"))->toolTip(), off);
    EXPECT_EQ(seen(menu->actions().last()),
              QStringLiteral("Include Hidden Sessions\tCtrl+Shift+. [x]"));
    int ticked = 0;
    for (const QAction* action : menu->actions())
        ticked += action->isChecked() ? 1 : 0;
    // Design and the hidden-sessions item. A third tick would mean that "All sources" or a parent
    // row was ticked along with the current filter.
    EXPECT_EQ(ticked, 2);
}

TEST(FilterButton, ChoosingASourceSetsItAndASourceSwitchedOffMeanwhileBeeps)
{
    Bar bar;
    std::unique_ptr<QMenu> menu = bar.source->sourceMenu();
    // trigger() runs the item's action without the menu being on screen.
    item(*menu, QStringLiteral("claudeApp"))->trigger();
    EXPECT_EQ(bar.rig.model->source(), SearchSourceFilter::claudeApp);
    EXPECT_EQ(SearchSourceFilters::saved(bar.rig.settings), SearchSourceFilter::claudeApp);

    // The menu was made while Terminal was on; the next snapshot says it is off.
    menu = bar.source->sourceMenu();
    bar.rig.enabled = {QStringLiteral("claude-chat")};
    // Changing the rig's set is not enough: the model learns of it from its next snapshot, so the
    // clock moves on by one snapshot interval and settle() delivers what follows.
    bar.rig.time.advance(SearchModel::snapshotEvery);
    bar.rig.settle();
    // Terminal is still enabled in this older menu, so the choice reaches the model, which refuses
    // it with a beep and keeps claudeApp.
    item(*menu, QStringLiteral("terminal"))->trigger();
    EXPECT_EQ(bar.rig.model->source(), SearchSourceFilter::claudeApp);
    // Compares the whole event list, so it also shows that the earlier, successful choice made no
    // sound and did not close the panel.
    EXPECT_EQ(bar.rig.events, QStringList{"beep"});

    // A disabled item cannot be chosen at all.
    item(*bar.source->sourceMenu(), QStringLiteral("code"))->trigger();
    EXPECT_EQ(bar.rig.model->source(), SearchSourceFilter::claudeApp);

    // Turns the flag on from the older menu; the next trigger uses a menu built after that change
    // and turns it off again.
    menu->actions().last()->trigger();
    EXPECT_TRUE(bar.rig.model->includeHidden());
    bar.source->sourceMenu()->actions().last()->trigger();
    EXPECT_FALSE(bar.rig.model->includeHidden());
}

TEST(FilterButton, TheTimeMenuTicksExactlyOneRangeUnderItsHeader)
{
    Bar bar;
    for (const SearchTimeRange range : SearchTimeRanges::allCases) {
        SCOPED_TRACE(toString(range).toStdString());
        // Set before the menu is built, as the tick is decided then.
        bar.rig.model->setTime(range);
        const std::unique_ptr<QMenu> menu = bar.time->timeMenu();
        QStringList titles;
        int ticked = 0;
        for (const QAction* action : menu->actions()) {
            titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
            ticked += action->isChecked() ? 1 : 0;
        }
        EXPECT_EQ(titles, QStringList({"Any time", "-", "Active in the last", "24 hours", "3 days",
                                       "A week", "A month"}));
        EXPECT_EQ(ticked, 1);
        // Each range's item carries toString(range) as its data, so the one tick counted above is
        // pinned to the right row and not just to any row.
        EXPECT_TRUE(item(*menu, toString(range))->isChecked());
        EXPECT_FALSE(menu->actions().at(2)->isEnabled()); // the header is no choice
    }

    const std::unique_ptr<QMenu> menu = bar.time->timeMenu();
    item(*menu, QStringLiteral("threeDays"))->trigger();
    EXPECT_EQ(bar.rig.model->time(), SearchTimeRange::threeDays);
    EXPECT_EQ(SearchTimeRanges::saved(bar.rig.settings), SearchTimeRange::threeDays);
}

TEST(FilterButton, AClickOpensTheMenuJustUnderTheButtonAndHoldsThePressedLookMeanwhile)
{
    Bar bar;
    QPoint shownAt;
    bool openWhileShown = false;
    QImage whileOpen;
    // Queued before the click because the menu runs its own event loop inside mouseClick; the
    // lambda runs in that loop, while the menu is open.
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        shownAt = popup->pos();
        openWhileShown = bar.time->isMenuOpen();
        whileOpen = render(*bar.time);
        // Choosing a range closes the menu.
        item(*qobject_cast<QMenu*>(popup), QStringLiteral("week"))->trigger();
        // Ends the menu's event loop, without which mouseClick would not return.
        popup->close();
    });
    QTest::mouseClick(bar.time, Qt::LeftButton);
    // The popup's left edge lines up with the button's, and its top lies 4 pixels below the
    // button's bottom edge.
    EXPECT_EQ(shownAt, bar.time->mapToGlobal(QPoint(0, bar.time->height() + 4)));
    EXPECT_TRUE(openWhileShown);
    // Still null if no popup appeared, as the lambda then returned early; stopping here keeps the
    // pixel checks below from reading an empty image.
    ASSERT_FALSE(whileOpen.isNull());
    EXPECT_EQ(bar.rig.model->time(), SearchTimeRange::week);
    EXPECT_FALSE(bar.time->isMenuOpen());
    EXPECT_FALSE(bar.time->isDown());
    // Pressed: the label colour at 17 % over the backdrop; closed again: clear.
    EXPECT_LT(lightness(whileOpen, {4, 10}), 3 * 255 - 60);
    // The point lies left of the symbol, where only the fill shows. White gives 765; a black label
    // colour at 17 % would leave about 212 per channel, some 635 in all, well under the limit of
    // 705 used above.
    EXPECT_EQ(lightness(render(*bar.time), {4, 10}), 3 * 255);
    EXPECT_EQ(bar.time->currentLook().fill.ink, ScopeButton::Ink::clear);
}

TEST(FilterButton, TheKeysShownInTheOpenSourceMenuChooseTheirItems)
{
    Bar bar;
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget())
            QTest::keyClick(popup, Qt::Key_2, Qt::ControlModifier);
        // Asks for the popup again instead of reusing the pointer, since the key may already have
        // closed the menu. If it did not, closing it here lets the click return and the test fail
        // instead of hanging.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    QTest::mouseClick(bar.source, Qt::LeftButton);
    EXPECT_EQ(bar.rig.model->source(), SearchSourceFilter::claudeCode);
}

TEST(FilterButton, ADisabledButtonIgnoresClicksAndDrawsNoPressedState)
{
    Bar bar;
    bar.source->setEnabled(false);
    bool opened = false;
    // Should a menu open after all, this records it and closes it, so the test fails instead of
    // blocking in the menu.
    QTimer::singleShot(0, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            opened = true;
            popup->close();
        }
    });
    QTest::mousePress(bar.source, Qt::LeftButton);
    EXPECT_FALSE(bar.source->isDown());
    EXPECT_EQ(bar.source->currentLook(), ScopeButton::look({.enabled = false}));
    // Taken between press and release, the only moment at which a pressed fill could show.
    const QImage pressed = render(*bar.source);
    QTest::mouseRelease(bar.source, Qt::LeftButton);
    // With no menu loop to run it, the timer is still pending. It has to fire here, while the
    // locals it captured by reference exist and before `opened` is checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(pressed.pixelColor(4, 10), QColor(Qt::white));
}

TEST(FilterButton, HoverAndNarrowingChangeTheLookAndIncreaseContrastAddsTheBorderAtOnce)
{
    Bar bar;
    EXPECT_EQ(bar.source->currentLook().fill.ink, ScopeButton::Ink::clear);
    // Sent straight to the button, so the result does not depend on where the real pointer is.
    QEnterEvent enter(QPointF(4, 10), QPointF(4, 10), bar.source->mapToGlobal(QPointF(4, 10)));
    QCoreApplication::sendEvent(bar.source, &enter);
    EXPECT_EQ(bar.source->currentLook().fill,
              (ScopeButton::Tint{ScopeButton::Ink::quaternaryLabel, 1}));
    // The pointer is still over the button, so narrowing gives the hovered strength of 0.22; the
    // leave event below brings it down to 0.15.
    bar.source->update(QStringLiteral("Claude Code"), true);
    EXPECT_EQ(bar.source->currentLook().fill, (ScopeButton::Tint{ScopeButton::Ink::accent, 0.22}));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(bar.source, &leave);
    EXPECT_EQ(bar.source->currentLook().fill, (ScopeButton::Tint{ScopeButton::Ink::accent, 0.15}));

    // Switched on while shown: the next paint has the border, without a new update.
    EXPECT_EQ(bar.source->currentLook().border, std::nullopt);
    // At x = 0 the border is drawn, so this pixel darkens when the border appears although the
    // fill stays the same.
    const int before = lightness(render(*bar.source), {0, 10});
    bar.source->setIncreaseContrast(true);
    EXPECT_EQ(bar.source->currentLook().border, ScopeButton::Ink::accent);
    EXPECT_LT(lightness(render(*bar.source), {0, 10}), before - 100);
}

TEST(FilterButton, IsReadOutAsAPopUpButtonWithItsChoice)
{
    Bar bar;
    bar.time->update(QStringLiteral("A week"), true);
    QAccessibleInterface* time = QAccessible::queryAccessibleInterface(bar.time);
    // Stops the test here on null, because the lines below dereference the interface.
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->role(), QAccessible::ButtonMenu);
    // The name tells which filter this is and stays fixed, while the value follows the text given
    // to update().
    EXPECT_EQ(time->text(QAccessible::Name), QStringLiteral("Last active"));
    EXPECT_EQ(time->text(QAccessible::Value), QStringLiteral("A week"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar.source)->text(QAccessible::Name),
              QStringLiteral("Source"));
    // Nothing in Bar registers the buttons, so they must have entered themselves in the key views,
    // each under its own kind.
    EXPECT_EQ(bar.keys.filter(SearchKeyViews::source), bar.source);
    EXPECT_EQ(bar.keys.filter(SearchKeyViews::time), bar.time);
}

} // namespace
} // namespace purrlot
