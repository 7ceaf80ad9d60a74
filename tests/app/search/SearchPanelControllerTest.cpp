#include "app/search/SearchPanelController.h"

#include "app/search/FilterButton.h"
#include "app/search/ScopeButton.h"
#include "app/search/SearchPanel.h"
#include "core/base/BackgroundQueue.h"
#include "core/base/PurrlotLog.h"
#include "core/base/Settings.h"
#include "core/system/Announcer.h"
#include "core/system/Clipboard.h"
#include "core/system/FolderReveal.h"
#include "support/FakeAccessibilityDisplay.h"
#include "support/FakeServices.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QStyleHints>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

// The search panel's controller on the offscreen platform: its four states and their fades on
// a clock the test moves, the panel's keys, Escape and losing the keyboard.
namespace purrlot {
namespace {

using State = SearchPanelController::State;

struct HeldSearches final : BackgroundQueue {
    void after(double, std::function<void()>) override {}
};

struct Silent final : Announcer, Clipboard, FolderReveal {
    void announce(const QString&) override {}
    void setText(const QString&, bool) override {}
    void reveal(const QString&) override {}
};

// The desktop's keyboard: another program's window 42 has it until the panel asks.
struct FakeKeyboard final : KeyboardFocus {
    std::optional<Window> current = 42;
    QStringList asked;
    std::optional<Window> active() const override { return current; }
    std::optional<Window> idOf(QWindow* window) const override
    {
        return window ? std::optional<Window>(7) : std::nullopt;
    }
    bool activate(QWindow*) override
    {
        asked << QStringLiteral("panel");
        current = 7;
        return true;
    }
    bool activate(Window window) override
    {
        asked << QString::number(window);
        current = window;
        return true;
    }
};

struct Rig {
    test::TempHome home;
    Settings settings{home.path() + QStringLiteral("/settings.json")};
    test::FakeTime time;
    HeldSearches searches;
    Silent silent;
    FakeKeyboard keyboard;
    QSet<QString> enabled{QStringLiteral("claude-code"), QStringLiteral("claude-cowork")};
    QStringList events;
    test::FakeAccessibilityDisplay display;
    QRectF place{100, 50, 640, 470};
    // Whether a compositing manager runs, as the controller asks it.
    bool translucent = false;
    std::unique_ptr<SearchPanelController> controller;

    Rig()
    {
        PurrlotLog::testing::setFolder(home.path());
        QFile marker(home.path() + QStringLiteral("/purrlot.debug"));
        EXPECT_TRUE(marker.open(QIODevice::WriteOnly));

        SearchModel::Collaborators m;
        m.settings = &settings;
        m.clock = &time;
        m.scheduler = &time;
        m.searches = &searches;
        m.announcer = &silent;
        m.clipboard = &silent;
        m.reveal = &silent;
        m.snapshot = [this](Date now) {
            SearchSnapshot s;
            s.enabled = enabled;
            s.takenAt = now;
            return s;
        };
        m.openIndex = [this](SearchSnapshot, Date, SearchIndexPublish) {
            events << QStringLiteral("opened");
        };
        m.refreshIndex = [](SearchSnapshot, SearchIndexPublish) {};
        m.closeIndex = [this] { events << QStringLiteral("closed"); };
        m.terminal = [] { return SessionActions::Terminal::terminal; };
        m.claudeAppIsHere = [] { return true; };
        m.t3Code = [] { return T3Code::Reach::missing; };
        m.open = [](const Session&) {};
        m.reopenInClaude = [](const Session&, const QString&) { return false; };
        m.check = [](const SearchEntry&, SearchPrimaryAction::Answer) {};
        m.resume = [](const SearchEntry&, SessionActions::Terminal) {};
        m.openEndedInEditor = [](const QString&, const QString&, const QString&) { return false; };
        m.beep = [this] { events << QStringLiteral("beep"); };
        m.log = [](const QString&) {};

        SearchPanelController::Context c;
        c.model = std::move(m);
        c.clock = &time;
        c.scheduler = &time;
        c.keyboard = &keyboard;
        c.display = &display;
        c.translucent = [this] { return translucent; };
        c.beep = [this] { events << QStringLiteral("beep"); };
        c.place = [this] { return std::optional<QRectF>(place); };
        controller = std::make_unique<SearchPanelController>(std::move(c));
    }

    ~Rig()
    {
        controller.reset();
        PurrlotLog::testing::setFolder(QString());
    }

    int openedLines() const
    {
        QFile log(home.path() + QStringLiteral("/purrlot.log"));
        if (!log.open(QIODevice::ReadOnly))
            return 0;
        return int(log.readAll().count("search: panel opened"));
    }

    SearchPanel& panel() const { return *controller->panel(); }

    // Shown, with the keyboard in its field.
    void showWithKeyboard()
    {
        controller->show();
        panel().activateWindow();
        ASSERT_TRUE(test::pumpUntil([this] { return panel().isActiveWindow(); }));
    }

    QWidget* focus() const { return QApplication::focusWidget(); }
};

TEST(SearchPanelController, MadeOnFirstUseShownPlacedAndFadedOut)
{
    Rig rig;
    // The model exists, its index waits: nothing is opened until the panel shows.
    EXPECT_EQ(rig.controller->state(), State::notMade);
    EXPECT_TRUE(rig.events.isEmpty());

    rig.controller->show();
    EXPECT_EQ(rig.controller->state(), State::visible);
    EXPECT_EQ(rig.panel().geometry(), QRect(100, 50, 640, 470));
    EXPECT_EQ(rig.panel().windowTitle(), QStringLiteral("Find Session"));
    EXPECT_EQ(rig.events, QStringList{"opened"});
    EXPECT_EQ(rig.openedLines(), 1);
    EXPECT_EQ(rig.keyboard.asked.value(0), QStringLiteral("panel"));
    EXPECT_TRUE(rig.panel().windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Shown again while visible: the field's focus is asked for again, and nothing else.
    const int focusRequests = rig.controller->model().focusRequest();
    rig.place = QRectF(400, 300, 640, 470);
    rig.controller->show();
    EXPECT_EQ(rig.panel().pos(), QPoint(100, 50));
    EXPECT_EQ(rig.openedLines(), 1);
    EXPECT_EQ(rig.events, QStringList{"opened"});
    EXPECT_EQ(rig.controller->model().focusRequest(), focusRequests + 1);

    rig.controller->close();
    EXPECT_EQ(rig.controller->state(), State::closing);
    EXPECT_EQ(rig.events, (QStringList{"opened", "closed"}));
    rig.time.advance(0.099);
    EXPECT_EQ(rig.controller->state(), State::closing);
    rig.time.advance(0.001);
    EXPECT_EQ(rig.controller->state(), State::hidden);
    EXPECT_EQ(rig.panel().windowOpacity(), 1.0);
    // Closed by neither Escape nor the key: the keyboard stays where the user put it.
    EXPECT_FALSE(rig.keyboard.asked.contains(QStringLiteral("42")));

    // A close while hidden runs its follow-up at once and does nothing else.
    int followed = 0;
    rig.controller->close([&] { ++followed; });
    EXPECT_EQ(followed, 1);
    EXPECT_EQ(rig.events, (QStringList{"opened", "closed"}));

    // Opened again, at the new place; a close with a follow-up hides before it runs.
    rig.controller->show();
    EXPECT_EQ(rig.panel().pos(), QPoint(400, 300));
    EXPECT_EQ(rig.openedLines(), 2);
    State during = State::visible;
    rig.controller->close([&] { during = rig.controller->state(); });
    EXPECT_EQ(during, State::hidden);
    // Nothing waits but the model's letting go of its entries, half a minute on.
    EXPECT_EQ(rig.time.pending(), 1);
    rig.time.advance(SearchModel::letGoAfter);
    EXPECT_EQ(rig.time.pending(), 0);
}

// Made ahead of the first press, the panel waits hidden without opening the index or asking
// for the keyboard, and its first showing looks as that of a panel made at the press.
TEST(SearchPanelController, APanelMadeAheadWaitsHiddenAndShowsAsOneMadeAtThePress)
{
    Rig ahead;
    int paints = 0;
    QObject::connect(ahead.controller.get(), &SearchPanelController::painted, [&] { ++paints; });
    ahead.controller->prepare();
    EXPECT_EQ(ahead.controller->state(), State::hidden);
    SearchPanel* made = ahead.controller->panel();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->windowHandle(), nullptr);
    EXPECT_FALSE(made->isVisible());
    ahead.controller->prepare();
    EXPECT_EQ(ahead.controller->panel(), made);
    EXPECT_TRUE(ahead.events.isEmpty());
    EXPECT_TRUE(ahead.keyboard.asked.isEmpty());
    EXPECT_EQ(ahead.openedLines(), 0);
    EXPECT_EQ(paints, 0);

    // Each grabbed while it is the active window, its field's caret showing: held still, so
    // that a blink falling between the two showings (a slow machine) cannot tell them apart.
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    Rig atPress;
    std::vector<QImage> shown;
    for (Rig* rig : {&ahead, &atPress}) {
        rig->display.set({.reduceMotion = true});
        rig->showWithKeyboard();
        EXPECT_EQ(rig->controller->state(), State::visible);
        EXPECT_EQ(rig->events, QStringList{"opened"});
        EXPECT_EQ(rig->panel().geometry(), QRect(100, 50, 640, 470));
        EXPECT_EQ(rig->focus(), rig->controller->keyViews().field());
        ASSERT_TRUE(test::pumpUntil([&] { return rig->panel().windowOpacity() == 1.0; }, 2000));
        shown.push_back(rig->panel().grab().toImage());
        if (!qEnvironmentVariableIsEmpty("PURRLOT_SHOT"))
            shown.back().save(qEnvironmentVariable("PURRLOT_SHOT") + QString::number(shown.size()) +
                              QStringLiteral(".png"));
        rig->controller->close([] {});
    }
    EXPECT_EQ(ahead.controller->panel(), made);
    EXPECT_EQ(ahead.keyboard.asked.value(0), QStringLiteral("panel"));
    QGuiApplication::styleHints()->setCursorFlashTime(flashTime);
    EXPECT_TRUE(shown[0] == shown[1]);
    // Not a blank sheet: the field, its magnifying glass and the filters are drawn on it.
    QSet<QRgb> colours;
    for (int y = 0; y < shown[0].height(); y += 2)
        for (int x = 0; x < shown[0].width(); x += 2)
            colours.insert(shown[0].pixel(x, y));
    EXPECT_GT(colours.size(), 8);
}

// A compositing manager that came or went between the panel's making and its first showing
// gets the panel made for it; one that changes later does not.
TEST(SearchPanelController, APanelMadeAheadFollowsTheCompositorUntilItsFirstShowing)
{
    Rig rig;
    rig.controller->prepare();
    EXPECT_FALSE(rig.panel().isTranslucent());
    rig.translucent = true;
    rig.controller->show();
    EXPECT_TRUE(rig.panel().isTranslucent());
    EXPECT_TRUE(rig.panel().isAncestorOf(rig.controller->keyViews().field()));
    for (SearchKeyViews::Slot slot : {SearchKeyViews::source, SearchKeyViews::time})
        EXPECT_TRUE(rig.panel().isAncestorOf(rig.controller->keyViews().filter(slot)));

    SearchPanel* shown = rig.controller->panel();
    rig.controller->close([] {});
    rig.translucent = false;
    rig.controller->show();
    EXPECT_EQ(rig.controller->panel(), shown);
    EXPECT_TRUE(rig.panel().isTranslucent());
}

TEST(SearchPanelController, TwoPressesOfTheKeyWithinTheFadeLeaveThePanelShown)
{
    Rig rig;
    rig.controller->toggle();
    EXPECT_EQ(rig.controller->state(), State::visible);
    rig.time.advance(0.5);

    rig.controller->toggle();
    EXPECT_EQ(rig.controller->state(), State::closing);
    // The key gave the keyboard back to the window that had it.
    EXPECT_EQ(rig.keyboard.asked.last(), QStringLiteral("42"));
    rig.time.advance(0.05);
    rig.controller->toggle();
    EXPECT_EQ(rig.controller->state(), State::visible);
    rig.time.advance(0.2);
    EXPECT_EQ(rig.controller->state(), State::visible);
    // The interrupted close was a close: the model heard it, then the new opening.
    EXPECT_EQ(rig.events, (QStringList{"opened", "closed", "opened"}));
    EXPECT_EQ(rig.openedLines(), 2);
}

TEST(SearchPanelController, ReducedMotionFadesInWithoutGrowing)
{
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce);
        Rig rig;
        rig.display.set({.reduceMotion = reduce});
        rig.controller->show();
        EXPECT_EQ(rig.controller->isAppearing(), !reduce);
        EXPECT_EQ(rig.panel().contentScale(), reduce ? 1.0 : SearchPanelController::appearScale);
        EXPECT_EQ(rig.panel().windowOpacity(), 0.0);
        // Both fade in over the same 0.12 s.
        ASSERT_TRUE(test::pumpUntil([&] { return rig.panel().windowOpacity() == 1.0; }, 2000));
        EXPECT_TRUE(test::pumpUntil([&] { return !rig.controller->isAppearing(); }, 2000));
        EXPECT_EQ(rig.panel().contentScale(), 1.0);
    }
}

TEST(SearchPanelController, TheDesktopsContrastSettingBordersTheFilterButtonsAtOnce)
{
    Rig rig;
    rig.display.set({.increaseContrast = true});
    rig.controller->show();
    std::vector<ScopeButton*> buttons;
    for (SearchKeyViews::Slot slot : {SearchKeyViews::source, SearchKeyViews::time})
        buttons.push_back(qobject_cast<ScopeButton*>(rig.controller->keyViews().filter(slot)));
    for (ScopeButton* button : buttons) {
        ASSERT_TRUE(button);
        EXPECT_TRUE(button->increaseContrast());
    }
    // Switched off on the desktop while the panel is open.
    rig.display.set({});
    for (ScopeButton* button : buttons)
        EXPECT_FALSE(button->increaseContrast());
    rig.display.set({.reduceMotion = true, .increaseContrast = true});
    for (ScopeButton* button : buttons)
        EXPECT_TRUE(button->increaseContrast());
}

TEST(SearchPanelController, EscapeClearsTheQueryThenClosesAndGivesTheKeyboardBack)
{
    Rig rig;
    rig.showWithKeyboard();
    auto* field = qobject_cast<QLineEdit*>(rig.focus());
    ASSERT_NE(field, nullptr) << "the field has the keyboard";
    QTest::keyClicks(field, QStringLiteral("parser"));
    EXPECT_EQ(rig.controller->model().text(), QStringLiteral("parser"));

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(rig.controller->model().text(), QString());
    EXPECT_EQ(rig.controller->state(), State::visible);

    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(rig.controller->state(), State::closing);
    EXPECT_EQ(rig.keyboard.asked.last(), QStringLiteral("42"));
}

TEST(SearchPanelController, EscapeOnAFilterButtonGoesBackToTheField)
{
    Rig rig;
    rig.showWithKeyboard();
    auto* button = new FilterButton(FilterButton::Kind::source, rig.controller->model(),
                                    rig.controller->keyViews(), rig.panel().content());
    button->setFocusPolicy(Qt::StrongFocus);
    button->show();
    button->setFocus();
    ASSERT_EQ(rig.focus(), button);
    rig.controller->model().setText(QStringLiteral("parser"));

    QTest::keyClick(button, Qt::Key_Escape);
    EXPECT_EQ(rig.focus(), rig.controller->keyViews().field());
    EXPECT_EQ(rig.controller->model().text(), QStringLiteral("parser"));
    EXPECT_EQ(rig.controller->state(), State::visible);
}

TEST(SearchPanelController, CtrlKeysBecomePanelCommands)
{
    Rig rig;
    // Claude Code is switched off in the settings.
    rig.enabled = {QStringLiteral("claude-cowork")};
    rig.showWithKeyboard();
    auto* field = qobject_cast<QLineEdit*>(rig.focus());
    ASSERT_NE(field, nullptr);
    SearchModel& model = rig.controller->model();

    // Elsewhere in the program Ctrl+Q quits; in the panel it does nothing.
    QWidget elsewhere;
    QAction quit(&elsewhere);
    quit.setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    quit.setShortcutContext(Qt::ApplicationShortcut);
    elsewhere.addAction(&quit);
    int quits = 0;
    QObject::connect(&quit, &QAction::triggered, [&] { ++quits; });

    struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        SearchSourceFilter source;
        QString text;
        bool beeps;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<Case> cases = {
        {"Ctrl+3: the Claude app", Qt::Key_3, ctrl, SearchSourceFilter::claudeApp, "", false},
        {"Ctrl+2 without Claude Code: a beep", Qt::Key_2, ctrl, SearchSourceFilter::claudeApp, "",
         true},
        {"Ctrl+1: all sources", Qt::Key_1, ctrl, SearchSourceFilter::all, "", false},
        {"a plain letter is typed", Qt::Key_A, Qt::NoModifier, SearchSourceFilter::all, "a", false},
        {"Ctrl+Super+W does nothing", Qt::Key_W, ctrl | Qt::MetaModifier, SearchSourceFilter::all,
         "a", false},
        {"Alt+Ctrl+F does nothing", Qt::Key_F, ctrl | Qt::AltModifier, SearchSourceFilter::all, "a",
         false},
        {"Ctrl+Q is taken and ignored", Qt::Key_Q, ctrl, SearchSourceFilter::all, "a", false},
        {"Ctrl+K is taken and ignored", Qt::Key_K, ctrl, SearchSourceFilter::all, "a", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.events.clear();
        const int focusRequests = model.focusRequest();
        QTest::keyClick(field, c.key, c.modifiers);
        EXPECT_EQ(model.source(), c.source);
        EXPECT_EQ(model.text(), c.text);
        EXPECT_EQ(rig.events.contains(QStringLiteral("beep")), c.beeps);
        EXPECT_EQ(model.focusRequest(), focusRequests);
        EXPECT_EQ(rig.controller->state(), State::visible);
    }
    EXPECT_EQ(quits, 0);

    // Edits go to the focused field.
    field->setText(QStringLiteral("hello"));
    field->deselect();
    QTest::keyClick(field, Qt::Key_A, ctrl);
    EXPECT_EQ(field->selectedText(), QStringLiteral("hello"));

    const int focusRequests = model.focusRequest();
    QTest::keyClick(field, Qt::Key_F, ctrl);
    EXPECT_EQ(model.focusRequest(), focusRequests + 1);

    const bool hidden = model.includeHidden();
    QTest::keyClick(field, Qt::Key_Greater, ctrl | Qt::ShiftModifier);
    EXPECT_EQ(model.includeHidden(), !hidden);

    QTest::keyClick(field, Qt::Key_W, ctrl);
    EXPECT_EQ(rig.controller->state(), State::closing);
}

TEST(SearchPanelController, LosingTheKeyboardHidesThePanel)
{
    Rig rig;
    rig.showWithKeyboard();
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&rig.panel(), &deactivate);
    EXPECT_EQ(rig.controller->state(), State::closing);
    // The user went elsewhere: the keyboard stays there.
    EXPECT_FALSE(rig.keyboard.asked.contains(QStringLiteral("42")));
}

TEST(SearchPanelController, ItsOwnMenuTakingTheKeyboardLeavesThePanelOpen)
{
    Rig rig;
    rig.showWithKeyboard();
    QEvent deactivate(QEvent::WindowDeactivate);
    QMenu menu(rig.panel().content());
    menu.addAction(QStringLiteral("Last Week"));
    menu.popup(rig.panel().mapToGlobal(QPoint(20, 60)));
    ASSERT_TRUE(test::pumpUntil([] { return QApplication::activePopupWidget() != nullptr; }));
    QApplication::sendEvent(&rig.panel(), &deactivate);
    test::pumpFor(300);
    EXPECT_EQ(rig.controller->state(), State::visible);
    // Once it closes, the panel goes unless it has the keyboard again.
    menu.close();
    test::pumpFor(300);
    EXPECT_EQ(rig.controller->state(),
              rig.panel().isActiveWindow() ? State::visible : State::closing);
}

} // namespace
} // namespace purrlot

namespace purrlot {
namespace {

// The sheet's corners are round with radius 16: see-through with a compositor, cut away
// without one.
TEST(SearchPanel, TheSheetHasRoundCornersWithOrWithoutACompositor)
{
    for (bool translucent : {true, false}) {
        SCOPED_TRACE(translucent);
        SearchPanel panel(new QWidget, translucent);
        EXPECT_EQ(panel.size(), QSize(640, 470));
        const QImage image = panel.grab().toImage();
        if (!qEnvironmentVariableIsEmpty("PURRLOT_SHOT"))
            image.save(qEnvironmentVariable("PURRLOT_SHOT") + QString::number(translucent) +
                       QStringLiteral(".png"));
        // Inside the sheet, along the edges and well within the corners' curve.
        for (QPoint inside : {QPoint(320, 2), QPoint(2, 235), QPoint(12, 12), QPoint(627, 457)}) {
            EXPECT_GT(qAlpha(image.pixel(inside)), 200) << inside.x() << "," << inside.y();
            if (!translucent) {
                EXPECT_TRUE(panel.mask().contains(inside)) << inside.x() << "," << inside.y();
            }
        }
        // The corners' outside.
        for (QPoint corner : {QPoint(1, 1), QPoint(638, 1), QPoint(1, 468), QPoint(638, 468)}) {
            if (translucent)
                EXPECT_EQ(qAlpha(image.pixel(corner)), 0) << corner.x() << "," << corner.y();
            else
                EXPECT_FALSE(panel.mask().contains(corner)) << corner.x() << "," << corner.y();
        }
    }
}

} // namespace
} // namespace purrlot
