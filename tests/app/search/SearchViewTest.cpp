// The search panel's content drawn offscreen over a real model: the query row's clear button,
// the result area's placeholders, the footer's hints and what the list's pointer and clicks do.
#include "app/search/SearchView.h"

#include "SearchModelRig.h"
#include "app/search/SearchKeyViews.h"
#include "core/base/KeyNames.h"
#include "core/search/SearchCopy.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace purrlot;

void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// An ended Claude Code session, last active `hoursAgo` before the fake clock's start.
SearchEntry past(int n, double hoursAgo, bool hidden = false)
{
    SearchEntry::Given e;
    e.session.edit().providerID = QStringLiteral("claude-code");
    e.session.edit().id = QStringLiteral("%1-1111-4222-8333-944455556666").arg(n, 8, 10, QChar(u'0'));
    e.folder = QStringLiteral("/w/web-app");
    e.folderExists = true;
    e.lastActive = Date{700'000'000 - hoursAgo * 3600};
    e.realTitle = QStringLiteral("fix the parser %1").arg(n);
    e.isHidden = hidden;
    return SearchEntry::make(std::move(e));
}

// The model's rig with the view over it.
struct Rig : test::SearchModelRig {
    SearchKeyViews keyViews;
    std::unique_ptr<SearchView> view;

    Rig()
    {
        view = std::make_unique<SearchView>(*model, keyViews, time);
        view->show();
        settle();
    }
    ~Rig() { view.reset(); }

    // The model's work, then the view's drawing, which takes turns of its own.
    void settle()
    {
        SearchModelRig::settle();
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }

    void open(std::vector<SearchEntry> entries, bool isReading = false)
    {
        model->opened();
        update(std::move(entries), isReading);
    }
    void update(std::vector<SearchEntry> entries, bool isReading = false)
    {
        publish(SearchIndexUpdate{std::make_shared<const SearchEntries>(std::move(entries)),
                                  isReading});
        settle();
    }
    void type(const QString& text)
    {
        model->setText(text);
        settle();
    }

    QAbstractButton* button(const QString& name) const
    {
        for (QAbstractButton* b : view->findChildren<QAbstractButton*>())
            if (b->text() == name || b->accessibleName() == name)
                return b;
        return nullptr;
    }
    bool shows(const QString& name) const
    {
        const QAbstractButton* b = button(name);
        return b && b->isVisibleTo(view.get());
    }
    QLabel* label(const QString& text) const
    {
        for (QLabel* l : view->findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(view.get()))
                return l;
        return nullptr;
    }
    QWidget* content() const { return view->findChild<QStackedWidget*>()->currentWidget(); }
};

} // namespace

TEST(SearchView, ClearButtonExistsOnlyWithTextAndEmptiesTheField)
{
    Rig rig;
    rig.open({past(1, 1)});
    EXPECT_EQ(rig.view->size(), QSize(640, 470));
    const QString clear = QStringLiteral("Clear");
    EXPECT_FALSE(rig.shows(clear));

    rig.type(QStringLiteral("pars"));
    ASSERT_TRUE(rig.shows(clear));
    EXPECT_EQ(rig.keyViews.field()->text(), QStringLiteral("pars"));

    const int focusRequest = rig.model->focusRequest();
    rig.button(clear)->click();
    rig.settle();
    EXPECT_EQ(rig.model->text(), QString());
    EXPECT_EQ(rig.keyViews.field()->text(), QString());
    EXPECT_EQ(rig.model->focusRequest(), focusRequest + 1); // the field takes the focus again
    EXPECT_FALSE(rig.shows(clear));
}

TEST(SearchView, ProgressShowsWhileTheReadingHintDoes)
{
    Rig rig;
    const auto progress = [&rig] {
        for (QWidget* w : rig.view->findChildren<QWidget*>())
            if (w->accessibleName() == SearchCopy::reading())
                return w->isVisibleTo(rig.view.get());
        return false;
    };
    rig.open({}, true);
    EXPECT_FALSE(progress());
    rig.time.advance(SearchModel::readingHintAfter);
    rig.settle();
    EXPECT_TRUE(progress());
    EXPECT_TRUE(rig.label(SearchCopy::reading()));
    rig.update({past(1, 1)});
    EXPECT_FALSE(progress());
}

TEST(SearchView, ResultAreaShowsTheListOrThePlaceholderThatApplies)
{
    Rig rig;
    rig.open({past(1, 1), past(2, 2)});
    EXPECT_TRUE(qobject_cast<SearchResultsList*>(rig.content()));

    rig.type(QStringLiteral("zebra"));
    EXPECT_TRUE(rig.label(QStringLiteral("No Results for “zebra”")));
    EXPECT_FALSE(rig.shows(SearchCopy::searchEverything()));

    // A narrowed search offers to widen it; the button resets both filters.
    rig.model->setSource(SearchSourceFilter::claudeApp);
    rig.model->setTime(SearchTimeRange::week);
    rig.settle();
    ASSERT_TRUE(rig.shows(SearchCopy::searchEverything()));
    rig.button(SearchCopy::searchEverything())->click();
    rig.settle();
    EXPECT_EQ(rig.model->source(), SearchSourceFilter::all);
    EXPECT_EQ(rig.model->time(), SearchTimeRange::any);
    EXPECT_FALSE(rig.shows(SearchCopy::searchEverything()));

    // Only hidden sessions: nothing to search until hidden ones are included.
    rig.update({past(3, 1, true)});
    EXPECT_TRUE(rig.label(SearchCopy::nothingYetTitle()));
    rig.model->toggleHidden();
    rig.settle();
    EXPECT_TRUE(rig.label(QStringLiteral("No Results for “zebra”")));
}

// The first opening with no live session: the panel shows nothing until the index publishes a
// list longer than the panel, whose first row is then selected. The list opens at its top,
// with the first day's header in sight.
TEST(SearchView, AListFirstShownAfterNothingStartsAtItsFirstHeader)
{
    Rig rig;
    rig.view->resize(640, 470);
    rig.open({}, true);
    ASSERT_FALSE(qobject_cast<SearchResultsList*>(rig.content()));
    std::vector<SearchEntry> entries;
    for (int n = 1; n <= 40; ++n)
        entries.push_back(past(n, n));
    rig.update(std::move(entries), true);
    auto* list = qobject_cast<SearchResultsList*>(rig.content());
    ASSERT_TRUE(list);
    ASSERT_GT(list->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->rowRect(past(1, 1).id).top(), int(SearchResultsList::headerHeight));
}

TEST(SearchView, FooterOffersTheSelectedRowsActions)
{
    Rig rig;
    rig.open({past(1, 1), past(2, 2)});
    const QString resume = QStringLiteral("Resume in Terminal ↩");
    const QString finder = KeyNames::forDesktop(u"Show in Finder ⌘R");
    const QString copy = KeyNames::forDesktop(u"Copy Command ⇧⌘C");
    EXPECT_TRUE(rig.label(QStringLiteral("2 sessions")));
    EXPECT_TRUE(rig.shows(resume));
    EXPECT_TRUE(rig.shows(finder));
    ASSERT_TRUE(rig.shows(copy));

    rig.button(copy)->click();
    rig.settle();
    EXPECT_TRUE(rig.clipboard.text.contains(past(1, 1).session->id));
    EXPECT_TRUE(rig.shows(SearchCopy::copied()));
    rig.time.advance(SearchModel::copiedFor);
    rig.settle();
    EXPECT_TRUE(rig.shows(copy));

    rig.button(resume)->click(); // the primary action checks first whether it still runs
    EXPECT_EQ(rig.events, QStringList{QStringLiteral("check ") + past(1, 1).session->id});

    // Nothing matches: no row, no hints.
    rig.type(QStringLiteral("zebra"));
    EXPECT_FALSE(rig.shows(resume));
    EXPECT_FALSE(rig.shows(copy));
    rig.model->performPrimary();
    EXPECT_EQ(rig.events.last(), QStringLiteral("beep"));
}

TEST(SearchView, CountFallsBackToTheFormWithoutTheHintWhenNarrow)
{
    Rig rig;
    rig.open({past(1, 1), past(2, 2, true)});
    rig.type(QStringLiteral("parser"));
    const QString full = rig.model->results().countText(QLocale(), true);
    const QString brief = rig.model->results().countText(QLocale(), false);
    ASSERT_NE(full, brief);
    QLabel* count = rig.label(full);
    if (!count) // the panel's own width may already be too narrow for the hint
        count = rig.label(brief);
    // Or too narrow for either: the footer's buttons ("Show in File Manager") leave it little
    // room, and it shows the brief form cut short.
    for (QLabel* l : rig.view->findChildren<QLabel*>()) {
        if (!count && l->isVisibleTo(rig.view.get()) && l->text().endsWith(u'…') &&
            brief.startsWith(l->text().chopped(1)))
            count = l;
    }
    ASSERT_TRUE(count);
    count->resize(2000, count->height());
    EXPECT_EQ(count->text(), full);

    const QFontMetricsF metrics(count->font());
    count->resize(int(std::ceil(metrics.horizontalAdvance(brief))) + 2, count->height());
    EXPECT_EQ(count->text(), brief);
    count->resize(int(metrics.horizontalAdvance(brief) / 2), count->height());
    EXPECT_TRUE(count->text().endsWith(u'…'));
    EXPECT_EQ(count->accessibleName(), brief);
}

// A long history gives a long count ("200 of 30,000 sessions · 1 more is hidden"): the hints
// give way, the count is shown whole.
TEST(SearchView, TheCountIsNeverCutTheHintsGiveWayFirst)
{
    Rig rig;
    std::vector<SearchEntry> entries;
    for (int n = 0; n < 30'001; ++n)
        entries.push_back(past(n, 1 + n / 100.0, n == 0));
    rig.open(std::move(entries));
    rig.type(QStringLiteral("parser"));
    const QString full = rig.model->results().countText(QLocale(), true);
    const QString brief = rig.model->results().countText(QLocale(), false);
    ASSERT_TRUE(brief.contains(QStringLiteral("30,000"))) << brief.toStdString();
    EXPECT_TRUE(rig.label(full) || rig.label(brief)) << "no whole count";
    // The primary action's hint is the last to go: here there is room for it.
    EXPECT_TRUE(rig.shows(QStringLiteral("Resume in Terminal ↩")));
}

TEST(SearchView, ListPointerMovesTheSelectionOnlyWhenThePointerMoved)
{
    Rig rig;
    rig.open({past(1, 1), past(2, 2), past(3, 3.01)});
    const std::vector<SearchEntry> rows = rig.model->results().rows;
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_EQ(rig.model->position().selection, rows[0].id);

    QPoint pointer(300, 200);
    const SearchResultsList::Closures list =
        SearchView::listClosures(*rig.model, rig.time, [&pointer] { return pointer; });

    list.pointerMoved(rows[2].id); // the first report only records the place
    EXPECT_EQ(rig.model->position().selection, rows[0].id);
    EXPECT_EQ(rig.model->lastPointer, pointer);
    list.pointerMoved(rows[1].id); // the list moved under a resting pointer
    EXPECT_EQ(rig.model->position().selection, rows[0].id);
    pointer += QPoint(0, 3);
    list.pointerMoved(rows[2].id);
    EXPECT_EQ(rig.model->position().selection, rows[2].id);
    EXPECT_TRUE(rig.model->position().isYours);

    list.click(rows[1].id);
    EXPECT_EQ(rig.model->position().selection, rows[1].id);
    EXPECT_EQ(rig.events, QStringList{QStringLiteral("check ") + rows[1].session->id});

    EXPECT_EQ(list.accessibilityLabel(rows[2]),
              SearchCopy::accessibilityLabel(rows[2], QStringLiteral("3 hours ago")));
}

TEST(SearchView, ClicksOnTheFilterButtonsAndSearchEverythingLeaveTheKeyboardWithTheQuery)
{
    Rig rig;
    rig.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(rig.view.get()));
    rig.open({past(1, 1), past(2, 2)});
    QLineEdit* field = rig.keyViews.field();
    rig.keyViews.focusField();
    ASSERT_EQ(rig.view->focusWidget(), field);

    // A source chosen with the mouse from the button's menu.
    auto* source = qobject_cast<QAbstractButton*>(rig.keyViews.filter(SearchKeyViews::source));
    ASSERT_TRUE(source);
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        for (QAction* item : menu->actions())
            if (item->data().toString() == QStringLiteral("claudeCode"))
                item->trigger();
        menu->close();
    });
    QTest::mouseClick(source, Qt::LeftButton);
    rig.settle();
    ASSERT_EQ(rig.model->source(), SearchSourceFilter::claudeCode);
    EXPECT_EQ(rig.view->focusWidget(), field) << "the source button took the keyboard";

    // What is typed next (the window's keys go to its focus) is the query, and the time
    // button is no different.
    QTest::keyClicks(rig.view->focusWidget(), QStringLiteral("zebra"));
    rig.settle();
    EXPECT_EQ(rig.model->text(), QStringLiteral("zebra"));
    auto* time = qobject_cast<QAbstractButton*>(rig.keyViews.filter(SearchKeyViews::time));
    QTimer::singleShot(0, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    QTest::mouseClick(time, Qt::LeftButton);
    EXPECT_EQ(rig.view->focusWidget(), field) << "the time button took the keyboard";

    // Nothing matches the narrowed search: its widening button leaves the keyboard alone too.
    QAbstractButton* everything = rig.button(SearchCopy::searchEverything());
    ASSERT_TRUE(everything && everything->isVisibleTo(rig.view.get()));
    QTest::mouseClick(everything, Qt::LeftButton);
    rig.settle();
    EXPECT_EQ(rig.model->source(), SearchSourceFilter::all);
    EXPECT_EQ(rig.view->focusWidget(), field) << "Search everything took the keyboard";
    QTest::keyClick(rig.view->focusWidget(), Qt::Key_Backspace);
    rig.settle();
    EXPECT_EQ(rig.model->text(), QStringLiteral("zebr"));

    // Tab still reaches the buttons.
    rig.keyViews.step(field, 1);
    EXPECT_EQ(rig.view->focusWidget(), source);
}
