/*
 * Drives the search field with key events in a shown, active window and then reads the field's own
 * text and selection, the search model, and the events the rig records. Typed text flows from the
 * field to the model by itself. The way back goes through update(), which the tests call by hand
 * with the text, the enabled state and the number of a focus request. Keys that act on the list,
 * the session or the panel go through press(), which settles the rig so that their outcome can be
 * read.
 */
#include "app/search/SearchQueryField.h"

#include "SearchModelRig.h"
#include "app/search/SearchKeyViews.h"
#include "core/search/SearchCopy.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace purrlot {
namespace {

// The field alone in a shown, active window, over a real search model.
struct Field {
    // The order of members matters: the field is built from the model and keys, and the window,
    // destroyed before both, deletes the field as its child.
    test::SearchModelRig rig;
    SearchKeyViews keys;
    QWidget window;
    QWidget* other = new QWidget(&window);
    SearchQueryField* field = new SearchQueryField(*rig.model, keys, &window);

    Field()
    {
        other->setFocusPolicy(Qt::StrongFocus);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(other);
        layout->addWidget(field);
        window.show();
        window.activateWindow();
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros do not compile inside a
        // constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        // The focus starts elsewhere, so a later hasFocus() on the field shows that something in
        // the test moved it there.
        other->setFocus();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(field, key, modifiers);
        rig.settle();
    }
};

TEST(SearchQueryField, IsALargePlainFieldNamedFindSession)
{
    Field f;
    EXPECT_EQ(f.keys.field(), f.field);
    EXPECT_FALSE(f.field->hasFrame());
    EXPECT_EQ(f.field->font().pixelSize(), 22);
    EXPECT_EQ(f.field->placeholderText(), SearchCopy::placeholder());
    EXPECT_EQ(f.field->accessibleName(), QStringLiteral("Find Session"));
    EXPECT_EQ(f.field->palette().color(QPalette::Base).alpha(), 0);
}

TEST(SearchQueryField, TypingBecomesTheQueryAndAnUpdateFromTypingLeavesTheCaretAlone)
{
    Field f;
    f.field->setFocus();
    QTest::keyClicks(f.field, QStringLiteral("parser"));
    EXPECT_EQ(f.rig.model->text(), QStringLiteral("parser"));

    // Two characters from position 1 of "parser" are "ar". QLineEdit::setText() would drop this
    // selection, so its survival shows that update() leaves equal text unwritten.
    f.field->setSelection(1, 2);
    f.field->update(f.rig.model->text(), true, f.rig.model->focusRequest());
    EXPECT_EQ(f.field->selectionStart(), 1);
    EXPECT_EQ(f.field->selectedText(), QStringLiteral("ar"));

    // A change from elsewhere replaces the text, and does not come back as an edit.
    int edits = 0;
    QObject::connect(f.rig.model.get(), &SearchModel::textChanged, [&edits] { ++edits; });
    f.field->update(QStringLiteral("fix"), true, f.rig.model->focusRequest());
    EXPECT_EQ(f.field->text(), QStringLiteral("fix"));
    EXPECT_EQ(edits, 0);

    f.field->update(QStringLiteral("fix"), false, f.rig.model->focusRequest());
    EXPECT_FALSE(f.field->isEnabled());
}

TEST(SearchQueryField, EachNewFocusRequestTakesTheFocusOnceEvenWhenItCouldNot)
{
    Field f;
    f.field->setText(QStringLiteral("parser"));
    // The first update always tries: the model's counter starts at 0. Here the field takes no
    // input yet, so the request is spent without effect.
    f.field->update(QStringLiteral("parser"), false, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.field->hasFocus());
    // Enabling the field does not revive request 0: it was used up while the field was disabled.
    f.field->update(QStringLiteral("parser"), true, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.field->hasFocus());

    // A new request focuses, on the next turn, with the whole text selected.
    f.field->update(QStringLiteral("parser"), true, 1);
    EXPECT_FALSE(f.field->hasFocus());
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.field->hasFocus());
    EXPECT_EQ(f.field->selectedText(), QStringLiteral("parser"));

    // The same request again does not take the focus back.
    f.other->setFocus();
    f.field->update(QStringLiteral("parser"), true, 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.field->hasFocus());
}

TEST(SearchQueryField, ArrowAndPageKeysMoveTheSelectionWithinTheList)
{
    struct Case {
        const char* name;
        int rows;
        int from; // -1: no selection
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    // A page is 8 rows and the result is held within the list. With 12 rows, 8 + 8 = 16 stops at
    // 11, and 5 - 8 = -3 stops at 0. Without rows there is nothing to select, so -1 stays.
    const Case cases[] = {
        {"down", 12, 0, Qt::Key_Down, Qt::NoModifier, 1},
        {"up at the top stays", 12, 0, Qt::Key_Up, Qt::NoModifier, 0},
        {"up", 12, 5, Qt::Key_Up, Qt::NoModifier, 4},
        {"page down by 8", 12, 0, Qt::Key_PageDown, Qt::NoModifier, 8},
        {"page down stops at the last row", 12, 8, Qt::Key_PageDown, Qt::NoModifier, 11},
        {"page up stops at the first row", 12, 5, Qt::Key_PageUp, Qt::NoModifier, 0},
        {"page up by 8", 12, 10, Qt::Key_PageUp, Qt::NoModifier, 2},
        {"end", 12, 0, Qt::Key_End, Qt::NoModifier, 11},
        {"home", 12, 7, Qt::Key_Home, Qt::NoModifier, 0},
        {"ctrl+down is end", 12, 3, Qt::Key_Down, Qt::ControlModifier, 11},
        {"ctrl+up is home", 12, 3, Qt::Key_Up, Qt::ControlModifier, 0},
        {"page down over no rows", 0, -1, Qt::Key_PageDown, Qt::NoModifier, -1},
        {"end over no rows", 0, -1, Qt::Key_End, Qt::NoModifier, -1},
        {"down over no rows", 0, -1, Qt::Key_Down, Qt::NoModifier, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh field and model for each case, so no selection carries over from the one before.
        Field f;
        f.rig.openOver(c.rows);
        if (c.from >= 0)
            f.rig.model->moveTo(c.from);
        ASSERT_EQ(f.rig.selectedRow(), c.from);
        f.field->setFocus();
        f.press(c.key, c.modifiers);
        EXPECT_EQ(f.rig.selectedRow(), c.to);
        EXPECT_EQ(f.field->text(), QString());
    }
}

TEST(SearchQueryField, ShiftHomeStillSelectsTextInTheField)
{
    Field f;
    f.rig.openOver(3);
    f.rig.model->moveTo(2);
    f.field->setFocus();
    QTest::keyClicks(f.field, QStringLiteral("fix"));
    f.rig.settle();
    // Read after the typing has settled, so the comparison below covers Shift+Home alone.
    const int row = f.rig.selectedRow();
    // Plain Home moves the list's selection. With Shift the key is left to the line edit, which
    // selects from the caret at the end back to the start.
    f.press(Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(f.field->selectedText(), QStringLiteral("fix"));
    EXPECT_EQ(f.rig.selectedRow(), row);
}

TEST(SearchQueryField, ReturnPerformsThePrimaryActionOnTheSelectionAndBeepsWithoutOne)
{
    Field f;
    f.rig.openOver(0);
    f.field->setFocus();
    QTest::keyClicks(f.field, QStringLiteral("parser"));
    f.rig.settle();
    ASSERT_EQ(f.rig.model->selected(), nullptr);
    f.press(Qt::Key_Return);
    EXPECT_EQ(f.rig.events, QStringList{"beep"});
    EXPECT_EQ(f.field->text(), QStringLiteral("parser"));
    EXPECT_EQ(f.rig.model->text(), QStringLiteral("parser"));

    // A past Claude Code session is first checked for still running.
    Field g;
    // A second Field starts with an empty event list; the first one already holds its "beep".
    g.rig.openOver(3);
    g.rig.model->moveTo(1);
    g.field->setFocus();
    // The keypad's key arrives as Key_Enter with its own modifier, not as Key_Return, and must act
    // on the selected row too.
    g.press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(g.rig.events, QStringList{"check " + test::SearchModelRig::past(1).session->id});
}

TEST(SearchQueryField, EscapeEmptiesTheQueryThenClosesThePanel)
{
    Field f;
    f.rig.openOver(2);
    f.field->setFocus();
    QTest::keyClicks(f.field, QStringLiteral("fix"));
    // With text in the query, Escape is used up on emptying it and records no event; "close" needs
    // a query that is already empty.
    f.press(Qt::Key_Escape);
    EXPECT_EQ(f.rig.model->text(), QString());
    EXPECT_TRUE(f.rig.events.isEmpty());
    // The view brings the field in line with the emptied query.
    f.field->update(f.rig.model->text(), true, f.rig.model->focusRequest());
    EXPECT_EQ(f.field->text(), QString());

    f.press(Qt::Key_Escape);
    EXPECT_EQ(f.rig.events, QStringList{"close"});
}

TEST(SearchQueryField, TheFieldsKeysComeBeforeTheWindowsShortcuts)
{
    Field f;
    f.rig.openOver(3);
    int fired = 0;
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Return)}) {
        auto* action = new QAction(&f.window);
        action->setShortcut(keys);
        QObject::connect(action, &QAction::triggered, [&fired] { ++fired; });
        f.window.addAction(action);
    }
    f.field->setFocus();
    f.press(Qt::Key_Down);
    f.press(Qt::Key_Escape);
    // Qt offers a key to the focused widget as a ShortcutOverride before it matches shortcuts. The
    // actions stay silent, and the two checks below show that the field used both keys itself.
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(f.rig.selectedRow(), 1);
    EXPECT_EQ(f.rig.events, QStringList{"close"});
}

} // namespace
} // namespace purrlot
