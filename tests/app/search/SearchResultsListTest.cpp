/*
 * Checks the results list by what it draws, lays out, reports and exposes to accessibility. Rows
 * are described as Spec values, turned into entries and run through the real search; the list then
 * receives the results with a query, a selected id, a scroll request and a generation number.
 * Hover and clicks come back through callbacks into the harness, and time comes from a fake clock.
 * Pixel checks render the list to an image and shift a row's layout rectangles by the row's
 * present position before they look at colours.
 */
#include "app/search/SearchResultsList.h"

#include "core/search/SearchCopy.h"
#include "core/search/SearchSection.h"
#include "core/search/SearchSource.h"
#include "support/FakeServices.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimeZone>
#include <QToolTip>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

using S = std::optional<QString>;

// One fixed instant serves as the fake clock's start, as the moment the results are computed for,
// and as the point from which minutesAgo counts back.
const Date start{700'000'000};
const QString home = QStringLiteral("/home/me");

// Tests fill this by position, as in {"h", "Hidden work", 5, SearchMark::quiet, true}, so a new
// field belongs at the end; one put in the middle would shift the values after it.
struct Spec {
    const char* id;
    const char* title;
    double minutesAgo = 5;
    SearchMark mark = SearchMark::quiet;
    bool hidden = false;
    bool archived = false;
    // Gives a row a detail line by default. Passing std::nullopt here, with no branch either,
    // leaves the row with its title line alone.
    S folder = S(QStringLiteral("/home/me/work/purrlot"));
    S branch;
    SearchSource source = SearchSource::terminal;
};

// The provider and the id together make the name by which the list knows a row: id "a" becomes
// "claude-code:a".
SearchEntry entry(const Spec& spec)
{
    SearchEntry::Given e;
    e.session.edit().providerID = QStringLiteral("claude-code");
    e.session.edit().id = QString::fromUtf8(spec.id);
    e.ownName = QString::fromUtf8(spec.title);
    // Minutes become seconds: the default of 5 puts the last activity 300 seconds before start.
    e.lastActive = start - spec.minutesAgo * 60;
    e.source = spec.source;
    e.mark = spec.mark;
    e.isHidden = spec.hidden;
    e.isArchived = spec.archived;
    e.folder = spec.folder;
    e.branch = spec.branch;
    return SearchEntry::make(std::move(e));
}

SearchQuery query(const QString& text = {})
{
    return SearchQuery(text, SearchSourceFilter::all, SearchTimeRange::any, true);
}

// Runs the search itself, so the order of rows and the day headers are the ones it makes. Where a
// test searches for text, it gives the same query to show(), which needs it to emphasise the
// matches.
SearchResults results(const std::vector<Spec>& specs, const SearchQuery& q = query())
{
    std::vector<SearchEntry> entries;
    for (const Spec& spec : specs)
        entries.push_back(entry(spec));
    return SearchResults::run(q, entries, start, QTimeZone::systemTimeZone());
}

// Rows a minute apart, enough to scroll in a list 300 points high.
std::vector<Spec> many(int count)
{
    // Spec::id is a bare pointer, so the bytes must outlive this call, and the static vector keeps
    // them. When the vector grows, the moved QByteArrays keep their heap buffers, so pointers
    // already handed out stay valid.
    static std::vector<QByteArray> names;
    std::vector<Spec> specs;
    for (int i = 0; i < count; ++i) {
        names.push_back("s" + QByteArray::number(i));
        // Row s0 is one minute old and s19 twenty, so s0 comes first in the list.
        specs.push_back({names.back().constData(), "Row", double(i + 1)});
    }
    return specs;
}

// Fixed colours keep the pixel checks independent of the desktop's theme. The highlight is a blue
// that cannot be taken for black text or a white window.
QPalette lightPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(20, 60, 160));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

struct Harness {
    test::FakeTime time{start};
    std::vector<QString> moved;
    std::vector<QString> clicked;
    // Declared after the clock and the two vectors, because it uses the clock and its callbacks
    // write into the vectors; all three are thus built before it and destroyed after it.
    SearchResultsList list{
        {
            .pointerMoved = [this](const QString& id) { moved.push_back(id); },
            .click = [this](const QString& id) { clicked.push_back(id); },
            .accessibilityLabel =
                [](const SearchEntry& e) { return QStringLiteral("label ") + *e.title; },
        },
        time,
        time};

    Harness()
    {
        list.setPalette(lightPalette());
        list.setHome(home);
        // The tests count on this size: twenty rows overflow it and need a scroll bar, while two
        // rows leave blank space beneath them.
        list.resize(520, 300);
    }

    // The list as it shows on a white window.
    QImage render()
    {
        // The image has a device pixel ratio of 1 whatever the screen's, so layout coordinates
        // address its pixels directly.
        QImage image(list.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        list.render(&image);
        return image;
    }

    // Turns a part's rectangle, given relative to its row, into viewport coordinates: a part at
    // (8, 4) in a row whose corner is at (0, 60) lands at (8, 64). The row's place changes with
    // scrolling, so the result holds until the list next scrolls.
    QRectF inView(const QString& id, const QRectF& part) const
    {
        return part.translated(list.rowRect(id).topLeft());
    }

    void mouse(QEvent::Type type, const QPoint& at)
    {
        // Qt's buttons() tells what is still held after the event, so a release carries none,
        // while button() names the one that caused the event, which a move does not have.
        const Qt::MouseButtons buttons =
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, QPointF(at), list.viewport()->mapToGlobal(QPointF(at)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(list.viewport(), &event);
    }
};

// The largest difference among red, green and blue, with alpha left out: (20, 60, 160) against
// (30, 55, 160) gives 10.
int channelDistance(QColor a, QColor b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// Pixels of `area` whose colour is within `tolerance` of `colour` in every channel.
int pixelsNear(const QImage& image, const QRectF& area, QColor colour, int tolerance = 24)
{
    int count = 0;
    // toAlignedRect() rounds outwards, so pixels the area covers in part are counted too. Clipping
    // to the image keeps pixelColor() within range, and an area wholly outside counts 0.
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            if (channelDistance(image.pixelColor(x, y), colour) <= tolerance)
                ++count;
        }
    }
    return count;
}

// The darkest channel value in `area`.
int darkest(const QImage& image, const QRectF& area)
{
    // Stays at 255 when the area is empty or off the image. One low channel is enough to count as
    // dark, so pure red gives 0; the measure suits grey text on white.
    int least = 255;
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            least = std::min({least, c.red(), c.green(), c.blue()});
        }
    }
    return least;
}

// Pixels of `area` that are no blend of `background` and `ink`: some other colour shows there.
int foreignPixels(const QImage& image, const QRectF& area, QColor background, QColor ink)
{
    int count = 0;
    const QRect box = area.toAlignedRect().intersected(image.rect());
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The share of ink that would make the red channel, checked on the other two.
            const double t = ink.red() == background.red() ? 0
                                                           : double(c.red() - background.red()) /
                                                                 (ink.red() - background.red());
            const auto mix = [&](int b, int i) { return b + t * (i - b); };
            if (std::abs(c.green() - mix(background.green(), ink.green())) > 12 ||
                std::abs(c.blue() - mix(background.blue(), ink.blue())) > 12)
                ++count;
        }
    }
    return count;
}

} // namespace

TEST(SearchResultsList, ANewGenerationPutsTheListBackAtItsTop)
{
    Harness h;
    h.list.show();
    const SearchResults rows = results(many(20));
    // This overload takes the rows, the query, the selected id, the scroll request and the
    // generation, in that order; the plain show() above makes the widget visible.
    h.list.show(rows, query(), std::nullopt, std::nullopt, 1);
    QScrollBar* bar = h.list.verticalScrollBar();
    // Without room to scroll, the value would be 0 throughout and the checks below would prove
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());

    // The same generation keeps the place, whatever else changes.
    h.list.show(rows, query(), S(QStringLiteral("claude-code:s3")), std::nullopt, 1);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A new one goes back to the top even with the very same rows.
    h.list.show(rows, query(), S(QStringLiteral("claude-code:s3")), std::nullopt, 2);
    EXPECT_EQ(bar->value(), 0);
}

TEST(SearchResultsList, EveryNewScrollRequestShowsItsRowWholeWithTheLeastMovement)
{
    Harness h;
    h.list.show();
    const SearchResults rows = results(many(20));
    const QString target = QStringLiteral("claude-code:s12");
    // next() makes a request the list can tell from the one before it, even for the same row; that
    // is how one row can be asked for repeatedly.
    const std::optional<SearchScrollTarget> first = SearchScrollTarget::next(std::nullopt, target);

    // The target the list is made with was followed before: it moves nothing.
    h.list.show(rows, query(), std::nullopt, first, 1);
    EXPECT_EQ(h.list.verticalScrollBar()->value(), 0);

    const std::optional<SearchScrollTarget> second = SearchScrollTarget::next(first, target);
    h.list.show(rows, query(), std::nullopt, second, 1);
    // The viewport's own rectangle does not move when the list scrolls, while rowRect() does, so
    // this can be read once and compared with later positions.
    const QRect shown = h.list.viewport()->rect();
    // Scrolled down just enough: the row sits whole at the bottom edge.
    EXPECT_TRUE(shown.contains(h.list.rowRect(target))) << h.list.rowRect(target).y();
    // contains() alone would also accept a list scrolled too far; the equal bottom edges show that
    // it moved no further than needed.
    EXPECT_EQ(h.list.rowRect(target).bottom(), shown.bottom());

    // The user scrolls away; the same request again moves nothing, a new one for the same row
    // brings it back.
    h.list.verticalScrollBar()->setValue(0);
    h.list.show(rows, query(), std::nullopt, second, 1);
    EXPECT_EQ(h.list.verticalScrollBar()->value(), 0);
    h.list.show(rows, query(), std::nullopt, SearchScrollTarget::next(second, target), 1);
    EXPECT_TRUE(shown.contains(h.list.rowRect(target)));

    // Above the shown rows, the row comes in at the top; a change to none moves nothing.
    const int bottom = h.list.verticalScrollBar()->maximum();
    h.list.verticalScrollBar()->setValue(bottom);
    h.list.show(rows, query(), std::nullopt, SearchScrollTarget{target, 9}, 1);
    EXPECT_EQ(h.list.rowRect(target).top(), 0);
    h.list.verticalScrollBar()->setValue(bottom);
    h.list.show(rows, query(), std::nullopt, std::nullopt, 1);
    EXPECT_EQ(h.list.verticalScrollBar()->value(), bottom);
}

TEST(SearchResultsList, OnlyASelectionNamingARowDrawsTheSelectionBackground)
{
    Harness h;
    const SearchResults rows = results({{"a", "Alpha"}, {"b", "Beta", 10}});
    const QColor background = lightPalette().color(QPalette::Highlight);

    h.list.show(rows, query(), S(QStringLiteral("claude-code:gone")), std::nullopt, 1);
    // The tolerance of 2 fits a flat fill and keeps other blues out of the count.
    EXPECT_EQ(pixelsNear(h.render(), h.list.rect(), background, 2), 0);
    h.list.show(rows, query(), std::nullopt, std::nullopt, 1);
    EXPECT_EQ(pixelsNear(h.render(), h.list.rect(), background, 2), 0);

    h.list.show(rows, query(), S(QStringLiteral("claude-code:b")), std::nullopt, 1);
    const QImage image = h.render();
    const QRectF band = h.inView(QStringLiteral("claude-code:b"),
                                 h.list.rowLayout(QStringLiteral("claude-code:b")).background);
    // The row's text and marks cover part of the band, so 70 percent of its pixels is asked for
    // and not all of them.
    EXPECT_GT(pixelsNear(image, band, background, 2), int(band.width() * band.height() * 0.7));
    EXPECT_EQ(pixelsNear(image, h.list.rowRect(QStringLiteral("claude-code:a")), background, 2), 0);
    // The background keeps 8 points clear of the list's sides.
    EXPECT_EQ(band.left(), 8);
    // QRectF::right() is left plus width, so no one-point correction is needed: in a viewport 520
    // wide the band runs from 8 to 512.
    EXPECT_EQ(band.right(), h.list.viewport()->width() - 8);
}

TEST(SearchResultsList, TheSelectedRowWritesInTheSelectedTextColourButSignalMarksKeepTheirs)
{
    const SearchRow::Palette colours = SearchRow::Palette::of(lightPalette());
    const QColor background = lightPalette().color(QPalette::Highlight);
    const QColor white(Qt::white);
    struct Case {
        SearchMark mark;
        std::optional<QColor> signal; // none: a neutral mark, drawn in the selected text colour
    };
    const Case cases[] = {
        {SearchMark::needsYou, colours.red}, {SearchMark::ready, colours.green},
        {SearchMark::working, colours.blue}, {SearchMark::idle, std::nullopt},
        {SearchMark::quiet, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.mark).toStdString());
        Harness h;
        const QString id = QStringLiteral("claude-code:a");
        // Hidden, archived, with a folder and a branch, and matched by the query in both title and
        // folder, so that every part checked below is drawn, emphasis included.
        h.list.show(results({{"a", "Parser work", 5, c.mark, true, true,
                              S(QStringLiteral("/home/me/app")), S(QStringLiteral("main"))}},
                            query(QStringLiteral("parser app"))),
                    query(QStringLiteral("parser app")), S(id), std::nullopt, 1);
        const QImage image = h.render();
        const SearchRow::Layout parts = h.list.rowLayout(id);
        for (const QRectF& text : {parts.symbol, parts.title, parts.hiddenMark, parts.detail,
                                   parts.age, parts.sourceLine}) {
            const QRectF area = h.inView(id, text);
            // An empty rectangle would have no foreign pixels and pass that check without anything
            // having been drawn.
            ASSERT_FALSE(text.isEmpty());
            EXPECT_GT(pixelsNear(image, area, white, 40), 0);
            // Smoothed edges mix white with the highlight, so pixels cannot be compared with white
            // alone. The blend check lets those through and catches a third colour, such as a
            // label colour kept from the unselected row.
            EXPECT_EQ(foreignPixels(image, area, background, white), 0);
        }
        const QRectF mark = h.inView(id, parts.mark);
        if (c.signal) {
            EXPECT_GT(pixelsNear(image, mark, *c.signal, 30), 4);
            EXPECT_EQ(pixelsNear(image, mark, white, 40), 0);
        } else {
            EXPECT_GT(pixelsNear(image, mark, white, 40), 0);
            EXPECT_EQ(foreignPixels(image, mark, background, white), 0);
        }
    }
}

TEST(SearchResultsList, MarksAndColoursFollowTheTables)
{
    const SearchRow::Palette p = SearchRow::Palette::of(lightPalette());
    using E = SearchRow::Element;
    struct Case {
        E element;
        bool hidden;
        QColor expected;
    };
    const Case others[] = {
        {E::sourceSymbol, false, p.secondaryLabel}, {E::title, false, p.label},
        {E::title, true, p.secondaryLabel},         {E::titleEmphasis, true, p.secondaryLabel},
        {E::hiddenMark, true, p.tertiaryLabel},     {E::detail, false, p.secondaryLabel},
        {E::detailEmphasis, false, p.label},        {E::age, false, p.secondaryLabel},
        {E::sourceLine, false, p.tertiaryLabel},
    };
    for (const Case& c : others) {
        // The second argument is the selection and the third the hidden state. Selection wins: a
        // hidden title is secondaryLabel until its row is selected, then selectedText like the
        // other parts.
        EXPECT_EQ(SearchRow::colour(c.element, false, c.hidden, p), c.expected) << int(c.element);
        EXPECT_EQ(SearchRow::colour(c.element, true, c.hidden, p), p.selectedText)
            << int(c.element);
    }
    // needsYou and working are asked for as selected and still give red and blue, while quiet,
    // selected in the last of these checks, gives up its label colour.
    EXPECT_EQ(SearchRow::mark(SearchMark::needsYou, true, p),
              (SearchRow::Mark{QStringLiteral("exclamationmark.circle.fill"), p.red}));
    EXPECT_EQ(SearchRow::mark(SearchMark::ready, false, p),
              (SearchRow::Mark{QStringLiteral("checkmark.circle.fill"), p.green}));
    EXPECT_EQ(SearchRow::mark(SearchMark::working, true, p),
              (SearchRow::Mark{QStringLiteral("ellipsis.circle.fill"), p.blue}));
    EXPECT_EQ(SearchRow::mark(SearchMark::idle, false, p),
              (SearchRow::Mark{QStringLiteral("circle.inset.filled"), p.secondaryLabel}));
    EXPECT_EQ(SearchRow::mark(SearchMark::quiet, false, p),
              (SearchRow::Mark{QStringLiteral("circle"), p.tertiaryLabel}));
    EXPECT_EQ(SearchRow::mark(SearchMark::quiet, true, p).colour, p.selectedText);
    // The label colours are the window's text at the Mac's opacities.
    EXPECT_NEAR(p.secondaryLabel.alphaF(), 0.5, 0.01);
    EXPECT_NEAR(p.tertiaryLabel.alphaF(), 0.26, 0.01);
}

TEST(SearchResultsList, AHiddenRowIsGreyedAndMarkedAndAnArchivedOneSaysSo)
{
    Harness h;
    h.list.show();
    h.list.show(results({{"h", "Hidden work", 5, SearchMark::quiet, true},
                         {"v", "Visible work", 6, SearchMark::quiet, false, true}}),
                query(), std::nullopt, std::nullopt, 1);
    const QString hidden = QStringLiteral("claude-code:h");
    const QString shown = QStringLiteral("claude-code:v");
    const QImage image = h.render();

    // The hidden title at half the label's strength; the other in full.
    EXPECT_GE(darkest(image, h.inView(hidden, h.list.rowLayout(hidden).title)), 110);
    // Black at half opacity on white comes to about 128, hence the floor of 110 for the hidden
    // title. Full black comes close to 0, and the limit of 40 leaves room for thin, smoothed
    // strokes.
    EXPECT_LE(darkest(image, h.inView(shown, h.list.rowLayout(shown).title)), 40);

    const QRectF eye = h.list.rowLayout(hidden).hiddenMark;
    ASSERT_FALSE(eye.isEmpty());
    EXPECT_TRUE(h.list.rowLayout(shown).hiddenMark.isEmpty());
    // The eye is drawn in tertiaryLabel, black at an opacity of 0.26, which on white gives 255 *
    // 0.74, about 189. The two bounds, 170 and 230, hold it around that value: visible, yet
    // fainter than the title.
    EXPECT_LT(darkest(image, h.inView(hidden, eye)), 230);
    EXPECT_GE(darkest(image, h.inView(hidden, eye)), 170);
    EXPECT_GT(eye.left(), h.list.rowLayout(hidden).title.right());
    const QPoint onEye = h.inView(hidden, eye).center().toPoint();
    EXPECT_EQ(h.list.toolTipAt(onEye), QStringLiteral("Hidden"));

    // Through the event the tooltip comes from.
    QHelpEvent help(QEvent::ToolTip, onEye, h.list.viewport()->mapToGlobal(onEye));
    QApplication::sendEvent(h.list.viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Hidden"));
    // The tooltip belongs to the whole application, so it is dismissed here and not left showing
    // for later tests.
    QToolTip::hideText();

    // A row made without the list lets its texts be read in a fixed time zone and locale, whatever
    // the machine is set to.
    SearchRow archived{entry({"v", "Visible work", 6, SearchMark::quiet, false, true}), query(),
                       false, start};
    EXPECT_EQ(archived.texts(QTimeZone::utc(), QLocale::c(), home).sourceLine,
              SearchSources::label(SearchSource::terminal) + QStringLiteral(" · archived"));
    // The flag is the one thing that changes, so the missing suffix below can come from nothing
    // else.
    archived.entry.isArchived = false;
    EXPECT_EQ(archived.texts(QTimeZone::utc(), QLocale::c(), home).sourceLine,
              SearchSources::label(SearchSource::terminal));
}

TEST(SearchResultsList, TheDetailLineShowsOnlyWithTextAndTellsItsFolder)
{
    Harness h;
    // The three rows cover a detail line with neither folder nor branch, with a branch alone, and
    // with a folder alone.
    h.list.show(results({{"bare", "No detail", 1, SearchMark::quiet, false, false, std::nullopt},
                         {"branch", "Branch only", 2, SearchMark::quiet, false, false, std::nullopt,
                          S(QStringLiteral("feature"))},
                         {"home", "In home", 3, SearchMark::quiet, false, false,
                          S(QStringLiteral("/home/me/work/app"))}}),
                query(), std::nullopt, std::nullopt, 1);
    const QString bare = QStringLiteral("claude-code:bare");
    const QString branch = QStringLiteral("claude-code:branch");
    const QString inHome = QStringLiteral("claude-code:home");

    // One line alone sits in the middle of the row.
    const SearchRow::Layout single = h.list.rowLayout(bare);
    EXPECT_TRUE(single.detail.isEmpty());
    EXPECT_NEAR(single.title.center().y(), SearchRow::height / 2, 0.5);

    const SearchRow::Layout withBranch = h.list.rowLayout(branch);
    ASSERT_FALSE(withBranch.detail.isEmpty());
    // The branch fills the detail line, but the tooltip tells the folder; without one there is
    // nothing to show.
    EXPECT_EQ(h.list.toolTipAt(h.inView(branch, withBranch.detail).center().toPoint()), QString());

    const SearchRow::Layout withFolder = h.list.rowLayout(inHome);
    ASSERT_FALSE(withFolder.detail.isEmpty());
    // The home folder given to the list, /home/me, is written as ~ in the tooltip.
    EXPECT_EQ(h.list.toolTipAt(h.inView(inHome, withFolder.detail).center().toPoint()),
              QStringLiteral("~/work/app"));
    // The age's tooltip tells the whole date.
    EXPECT_TRUE(h.list.toolTipAt(h.inView(inHome, withFolder.age).center().toPoint())
                    .startsWith(QStringLiteral("Last active ")));
    // Blank parts of the row tell nothing.
    EXPECT_EQ(h.list.toolTipAt(h.inView(inHome, withFolder.symbol).center().toPoint()), QString());
}

TEST(SearchResultsList, HoverReportsEveryMoveOverARowAndNothingElse)
{
    Harness h;
    h.list.show();
    h.list.show(results({{"a", "Alpha"}, {"b", "Beta", 10}}), query(), std::nullopt, std::nullopt,
                1);
    const QRect a = h.list.rowRect(QStringLiteral("claude-code:a"));

    h.mouse(QEvent::MouseMove, a.center());
    h.mouse(QEvent::MouseMove, a.center() + QPoint(3, 1));
    // The blank inset at the very edge belongs to the row too.
    h.mouse(QEvent::MouseMove, QPoint(1, a.top() + 2));
    // Two of the moves stay inside the same row and are still reported, so the list must not drop
    // repeats. The third, at x = 1, lies left of the selection background, which starts at 8.
    EXPECT_EQ(h.moved, std::vector<QString>(3, QStringLiteral("claude-code:a")));

    // Leaving, a header and the space under the rows report nothing.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(h.list.viewport(), &leave);
    // A height of 5 falls on the day header at the top; the next point lies near the viewport's
    // bottom, below both rows.
    h.mouse(QEvent::MouseMove, QPoint(40, 5));
    h.mouse(QEvent::MouseMove, QPoint(40, h.list.viewport()->height() - 2));
    EXPECT_EQ(h.moved.size(), 3u);
    EXPECT_TRUE(h.clicked.empty());
}

TEST(SearchResultsList, AClickOnARowReportsItsId)
{
    Harness h;
    h.list.show();
    h.list.show(results({{"a", "Alpha"}, {"b", "Beta", 10}}), query(), std::nullopt, std::nullopt,
                1);
    const QRect a = h.list.rowRect(QStringLiteral("claude-code:a"));
    const QRect b = h.list.rowRect(QStringLiteral("claude-code:b"));

    h.mouse(QEvent::MouseButtonPress, b.center());
    h.mouse(QEvent::MouseButtonRelease, b.center());
    EXPECT_EQ(h.clicked, std::vector<QString>{QStringLiteral("claude-code:b")});

    // A press carried off to another row is no click.
    h.mouse(QEvent::MouseButtonPress, a.center());
    h.mouse(QEvent::MouseButtonRelease, b.center());
    // Still the one click from above: a press and its release must fall on the same row to count.
    EXPECT_EQ(h.clicked.size(), 1u);
}

TEST(SearchResultsList, RowsAreButtonsAndHeadersAreHeadingsToAccessibility)
{
    Harness h;
    h.list.show();
    // 60 * 24 * 3 minutes are three days, which puts "Old" under a header of its own. The children
    // are then header, Alpha, Beta, header, Old: five in all, with headers counted in the indexes.
    h.list.show(results({{"a", "Alpha"}, {"b", "Beta", 10}, {"old", "Old", 60 * 24 * 3}}), query(),
                S(QStringLiteral("claude-code:b")), std::nullopt, 1);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&h.list);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), 5);

    QAccessibleInterface* today = list->child(0);
    EXPECT_EQ(today->role(), QAccessible::Heading);
    EXPECT_EQ(today->text(QAccessible::Name), QStringLiteral("Today"));
    EXPECT_EQ(today->actionInterface(), nullptr);

    QAccessibleInterface* alpha = list->child(1);
    QAccessibleInterface* beta = list->child(2);
    EXPECT_EQ(alpha->role(), QAccessible::Button);
    EXPECT_EQ(alpha->text(QAccessible::Name), QStringLiteral("label Alpha"));
    EXPECT_FALSE(alpha->state().selected);
    EXPECT_TRUE(beta->state().selected);
    EXPECT_EQ(list->indexOfChild(beta), 2);
    EXPECT_EQ(beta->parent(), list);
    EXPECT_EQ(list->child(3)->role(), QAccessible::Heading);

    ASSERT_NE(beta->actionInterface(), nullptr);
    EXPECT_EQ(beta->actionInterface()->actionNames(),
              QStringList{QAccessibleActionInterface::pressAction()});
    // Pressing through accessibility must end in the same click callback as the mouse.
    beta->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(h.clicked, std::vector<QString>{QStringLiteral("claude-code:b")});

    // A row that leaves the list leaves accessibility with it.
    h.list.show(results({{"a", "Alpha"}}), query(), std::nullopt, std::nullopt, 1);
    // One header and one row remain. The row is fetched anew, because alpha and beta were taken
    // from the former results.
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_EQ(list->child(1)->text(QAccessible::Name), QStringLiteral("label Alpha"));
}

TEST(SearchResultsList, AgesMoveOnEveryThirtySecondsWhileTheListShows)
{
    Harness h;
    const QString id = QStringLiteral("claude-code:a");
    // Half a minute is 30 seconds, so the first tick makes the row exactly 60 seconds old and its
    // written age changes, which the image comparison below relies on.
    h.list.show(results({{"a", "Alpha", 0.5}}), query(), std::nullopt, std::nullopt, 1);
    h.list.show();
    const QImage before = h.render();
    const QRectF age = h.inView(id, h.list.rowLayout(id).age);
    EXPECT_EQ(h.list.now(), start);

    // One second short of the interval nothing may change; the single second after it brings the
    // tick.
    h.time.advance(29);
    EXPECT_EQ(h.list.now(), start);
    h.time.advance(1);
    EXPECT_EQ(h.list.now(), start + 30);
    const QImage after = h.render();
    // The age's place is laid out again for the second image, since a new text may take a
    // different width.
    EXPECT_NE(before.copy(age.toAlignedRect()),
              after.copy(h.inView(id, h.list.rowLayout(id).age).toAlignedRect()));
    h.time.advance(30);
    EXPECT_EQ(h.list.now(), start + 60);

    // Out of sight nothing runs; shown again it reads the clock at once.
    h.list.hide();
    // No timer may be left waiting while the list is hidden. The clock then runs on to start +
    // 150, but now() stays at 60 until the list is shown.
    EXPECT_EQ(h.time.pending(), 0);
    h.time.advance(90);
    EXPECT_EQ(h.list.now(), start + 60);
    h.list.show();
    EXPECT_EQ(h.list.now(), start + 150);

    // A new generation starts the thirty seconds again.
    h.time.advance(20);
    h.list.show(results({{"a", "Alpha", 0.5}}), query(), std::nullopt, std::nullopt, 2);
    EXPECT_EQ(h.list.now(), start + 170);
    // The former cycle would have ticked at 150 + 30 = 180. These 29 seconds pass that moment
    // without a change, and the next tick comes at 170 + 30 = 200.
    h.time.advance(29);
    EXPECT_EQ(h.list.now(), start + 170);
    h.time.advance(1);
    EXPECT_EQ(h.list.now(), start + 200);
}

TEST(SearchResultsList, TheQueryTermsStandOutInTheTitleByWeightAndInTheDetailByColour)
{
    // Sums darkness over the area: a white pixel adds 0 and a black one 255. Bolder strokes cover
    // more of the area, so heavier type raises the total even when its colour stays the same.
    const auto ink = [](const QImage& image, const QRectF& area) {
        double total = 0;
        const QRect box = area.toAlignedRect().intersected(image.rect());
        for (int y = box.top(); y <= box.bottom(); ++y) {
            for (int x = box.left(); x <= box.right(); ++x)
                total += 255 - qGray(image.pixel(x, y));
        }
        return total;
    };
    const QString id = QStringLiteral("claude-code:a");
    const Spec spec{"a",
                    "Parser work",
                    5,
                    SearchMark::quiet,
                    false,
                    false,
                    S(QStringLiteral("/home/me/parser"))};
    struct Drawing {
        double titleInk;
        int detailDarkest;
    };
    // Builds a new list for each query, so the two drawings differ in nothing but the search text.
    // An empty query emphasises nothing, while "pars" begins both "Parser" in the title and
    // "parser" in the folder.
    const auto draw = [&](const QString& text) {
        Harness h;
        h.list.show(results({spec}, query(text)), query(text), std::nullopt, std::nullopt, 1);
        const QImage image = h.render();
        const SearchRow::Layout parts = h.list.rowLayout(id);
        return Drawing{ink(image, h.inView(id, parts.title)),
                       darkest(image, h.inView(id, parts.detail))};
    };
    const Drawing plain = draw(QString());
    const Drawing matched = draw(QStringLiteral("pars"));
    EXPECT_GT(matched.titleInk, plain.titleInk * 1.05);
    EXPECT_GE(plain.detailDarkest, 110);
    // Plain detail text is half-strength black, about 128 on white, and a matched term takes the
    // full label colour, so the darkest pixel falls from above 110 to below 40.
    EXPECT_LE(matched.detailDarkest, 40);
}

TEST(SearchResultsList, ARebuiltListGoesBackToTheChosenRowNotToItsTop)
{
    Harness h;
    h.list.show();
    std::vector<Spec> specs = many(20);
    const QString chosen = QStringLiteral("claude-code:s15");
    std::optional<SearchScrollTarget> target = SearchScrollTarget::next(std::nullopt, chosen);
    h.list.show(results(specs), query(), S(chosen), std::nullopt, 1);
    // The request comes in a second call because one present when the list is first filled counts
    // as already followed and would move nothing.
    h.list.show(results(specs), query(), S(chosen), target, 1);
    ASSERT_TRUE(h.list.viewport()->rect().contains(h.list.rowRect(chosen)));

    // Eight rows above the chosen one go: the list is made anew and asked back to that row.
    specs.erase(specs.begin() + 2, specs.begin() + 10);
    // Rows s2 to s9 are gone, so s15 moves from index 15 to index 7 of the 12 that remain. The
    // request must be a new one, since the last has been followed.
    target = SearchScrollTarget::next(target, chosen);
    // Generation 2 alone would put the list at its top; the new request arriving in the same call
    // has to win over that.
    h.list.show(results(specs), query(), S(chosen), target, 2);
    EXPECT_TRUE(h.list.viewport()->rect().contains(h.list.rowRect(chosen)))
        << "the row is at " << h.list.rowRect(chosen).y();
    EXPECT_GT(h.list.verticalScrollBar()->value(), 0);

    // A rebuild with no new request still starts at the top.
    h.list.show(results(specs), query(), S(chosen), target, 3);
    EXPECT_EQ(h.list.verticalScrollBar()->value(), 0);
}

// Asked for a row while hidden (behind a placeholder, at a size it will not show at), the list
// brings the row into view when it shows, measured at the size it shows at.
TEST(SearchResultsList, AHiddenListFollowsARequestWhenItShows)
{
    const SearchResults rows = results(many(20));
    for (const QString& id :
         {QStringLiteral("claude-code:s0"), QStringLiteral("claude-code:s15")}) {
        SCOPED_TRACE(id.toStdString());
        Harness h;
        // Far smaller than the size the list will show at. A scroll position worked out now would
        // be wrong after the resize, so the request has to wait until the list is shown.
        h.list.resize(100, 30);
        h.list.show(rows, query(), std::nullopt, std::nullopt, 1);
        // The list is already filled by the call above, so this request counts as new and stays
        // open while the list is hidden.
        h.list.show(rows, query(), S(id), SearchScrollTarget::next(std::nullopt, id), 1);
        h.list.resize(520, 300);
        h.list.show();
        const QRect row = h.list.rowRect(id);
        EXPECT_TRUE(h.list.viewport()->rect().contains(row)) << row.y();
        // The first row keeps its day's header above it.
        if (id.endsWith(u"s0")) {
            EXPECT_EQ(h.list.verticalScrollBar()->value(), 0);
        }
    }
}

namespace {

// A font of this machine whose own figures differ in width, when it has one.
std::optional<QString> proportionalFigures()
{
    for (const QString& family : QFontDatabase::families(QFontDatabase::Latin)) {
        if (QFontDatabase::isFixedPitch(family))
            continue;
        QFont font(family);
        font.setPixelSize(11);
        const QFontMetricsF metrics(font);
        // Compares 1 with 4 because the test below writes ages of 11 and 44 minutes. A difference
        // of more than half a point per digit stands far above that test's tolerance of 0.01.
        if (std::abs(metrics.horizontalAdvance(u'1') - metrics.horizontalAdvance(u'4')) > 0.5)
            return family;
    }
    return std::nullopt;
}

} // namespace

TEST(SearchResultsList, AgesWriteTheirDigitsInCellsOfOneWidth)
{
    const std::optional<QString> family = proportionalFigures();
    if (!family)
        GTEST_SKIP() << "every font here has figures of one width already";
    const QFont before = QApplication::font();
    QApplication::setFont(QFont(*family));
    {
        // The inner block destroys the list before the application's font, which all widgets
        // share, is set back.
        Harness h;
        h.list.show();
        // Both ages have two digits, so in a font with uneven figures their widths agree only if
        // each digit is given a cell of the same width.
        h.list.show(results({{"a", "Row", 11}, {"b", "Row", 44}}), query(), std::nullopt,
                    std::nullopt, 1);
        const QRectF ones = h.list.rowLayout(QStringLiteral("claude-code:a")).age;
        const QRectF fours = h.list.rowLayout(QStringLiteral("claude-code:b")).age;
        SCOPED_TRACE(family->toStdString());
        ASSERT_GT(ones.width(), 0);
        EXPECT_NEAR(ones.width(), fours.width(), 0.01);
        EXPECT_NEAR(ones.left(), fours.left(), 0.01);
    }
    QApplication::setFont(before);
}
