/*
 * Turns one search entry into a painted row of the results list, in steps that build on each
 * other. `texts` works out the strings and the ranges to emphasise, `layout` measures those
 * strings to place each part in a band of fixed height, and `paint` and `toolTip` work from both
 * results. Nothing is kept here between calls: the caller holds the texts and the layout, and has
 * to pass a pair made from the same row. Measuring and painting go through the same helpers, so a
 * text rectangle is as wide as what is later drawn in it, unless the room ran out.
 */
#include "app/search/SearchRow.h"

#include "app/board/TilePaint.h"
#include "app/search/SearchSymbol.h"
#include "core/board/StatePalette.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchSource.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>

namespace purrlot {

namespace {

constexpr double symbolFrame = 28;
constexpr double symbolSize = 18;
constexpr double titleSize = 13;
constexpr double smallSize = 11; // detail, hidden mark, age and source line
constexpr double markSize = 10;
constexpr double itemSpacing = 10;
constexpr double minimumGap = 8;
// The most the age or the source line may take. The status mark is not counted in it: it stands to
// the left of the age, in the gap `layout` leaves between the columns.
constexpr double rightColumn = 96;
constexpr double lineSpacing = 2;
constexpr double titleSpacing = 5;
constexpr double markSpacing = 6;

// Used both to measure and to paint, so it has to be a name `SearchSymbol` knows; an unknown one
// has width 0 and paints nothing.
const QString eyeSlash = QStringLiteral("eye.slash");

// Stretches of one weight, covering the text from start to end.
struct Run {
    // Counted in UTF-16 units, with `end` one past the last, so that `end - start` is the length.
    qsizetype start = 0;
    qsizetype end = 0;
    bool strong = false;
};

// Marks each character first and then joins equal neighbours, so overlapping, touching or unsorted
// ranges come out as one run. A length of 6 with the ranges 0 to 2 and 1 to 3 gives a strong run 0
// to 3 and a plain one 3 to 6. An empty text gives no runs.
std::vector<Run> runs(qsizetype length, const std::vector<SearchMatcher::Range>& ranges)
{
    std::vector<bool> strong(std::size_t(length), false);
    for (const SearchMatcher::Range& range : ranges) {
        // A range that does not fall within the text has nothing to emphasise.
        if (range.start < 0 || range.end > length || range.start >= range.end)
            continue;
        std::fill(strong.begin() + range.start, strong.begin() + range.end, true);
    }
    std::vector<Run> result;
    for (qsizetype i = 0; i < length; ++i) {
        if (result.empty() || result.back().strong != strong[std::size_t(i)])
            result.push_back({i, i, strong[std::size_t(i)]});
        result.back().end = i + 1;
    }
    return result;
}

// One line of text, never markup, on one line.
QString oneLine(QString text)
{
    // Each character is replaced by exactly one other, so the length stays the same and ranges
    // found in the untouched text still fit the result. `texts` relies on this for the title.
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    text.replace(u'\t', u' ');
    return text;
}

// Adds up the runs one by one, each in its own weight, just as `paintEmphasised` draws them;
// measuring the whole text in one font would give a width that does not match the painting.
double emphasisedWidth(const QString& text, const std::vector<SearchMatcher::Range>& ranges,
                       double size)
{
    const QFontMetricsF regular(SearchRow::font(size));
    const QFontMetricsF strong(SearchRow::font(size, true));
    double width = 0;
    for (const Run& run : runs(text.size(), ranges))
        width += (run.strong ? strong : regular)
                     .horizontalAdvance(text.mid(run.start, run.end - run.start));
    return width;
}

// The longest start of `text` no wider than `room`, never splitting a surrogate pair.
qsizetype fitting(const QFontMetricsF& metrics, QStringView text, double room)
{
    // The first `low` characters are known to fit, and more than `high` are known not to. The
    // middle is rounded up, since with `high` one above `low` a middle rounded down would equal
    // `low` and the loop would never end. With no room, or less than none, the result is 0.
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.first(middle).toString()) <= room)
            low = middle;
        else
            high = middle - 1;
    }
    // Cutting right after a high surrogate would leave half a character, so the cut moves one unit
    // back.
    if (low > 0 && low < text.size() && text[low - 1].isHighSurrogate())
        --low;
    return low;
}

// The text with its emphasised ranges in the semibold font of the same size, cut with an
// ellipsis at its end when it is wider than `rect`.
void paintEmphasised(QPainter& painter, const QString& text,
                     const std::vector<SearchMatcher::Range>& ranges, double size,
                     const QColor& colour, const QColor& strongColour, const QRectF& rect)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const QFont fonts[2] = {SearchRow::font(size), SearchRow::font(size, true)};
    const QFontMetricsF metrics[2] = {QFontMetricsF(fonts[0]), QFontMetricsF(fonts[1])};
    // Both weights stand on the regular font's baseline, so emphasised stretches do not shift up
    // or down within the line.
    const double baseline = rect.top() + metrics[0].ascent();
    // `layout` makes the rectangle exactly as wide as the text when there is room. The 0.01
    // absorbs rounding in those sums, which could otherwise cut a text that fits.
    const bool fits = emphasisedWidth(text, ranges, size) <= rect.width() + 0.01;
    const QString ellipsis(QChar(0x2026));
    // The ellipsis is measured in the regular font because it is painted in it below, even when
    // the cut falls inside an emphasised run.
    const double room = fits ? rect.width() : rect.width() - metrics[0].horizontalAdvance(ellipsis);
    double x = rect.left();
    for (const Run& run : runs(text.size(), ranges)) {
        const int k = run.strong ? 1 : 0;
        const QStringView piece = QStringView(text).sliced(run.start, run.end - run.start);
        const double width = metrics[k].horizontalAdvance(piece.toString());
        painter.setFont(fonts[k]);
        painter.setPen(run.strong ? strongColour : colour);
        if (x + width <= rect.left() + room + 0.01) {
            painter.drawText(QPointF(x, baseline), piece.toString());
            x += width;
            continue;
        }
        // The first run that does not fit is cut to what is left of the room, and the runs after
        // it are dropped. `x` then marks where the ellipsis goes.
        const qsizetype kept = fitting(metrics[k], piece, rect.left() + room - x);
        const QString start = piece.first(kept).toString();
        painter.drawText(QPointF(x, baseline), start);
        x += metrics[k].horizontalAdvance(start);
        break;
    }
    if (!fits) {
        painter.setFont(fonts[0]);
        painter.setPen(colour);
        painter.drawText(QPointF(x, baseline), ellipsis);
    }
}

void paintPlain(QPainter& painter, const QString& text, double size, const QColor& colour,
                const QRectF& rect)
{
    // Without ranges there is a single regular run, so the emphasis colour passed here is not
    // used.
    paintEmphasised(painter, text, {}, size, colour, colour, rect);
}

// Digits stand in cells as wide as the font's widest digit, so that ages keep their place from
// row to row and from one half-minute to the next whatever the font's own figures are.
double digitCell(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char16_t digit = u'0'; digit <= u'9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QChar(digit)));
    return widest;
}

// Calls `run(start, length, isDigit)` for each stretch of digits and of other characters.
template <typename Run>
void digitRuns(const QString& text, Run run)
{
    // "12 min" gives (0, 2, true) and then (2, 4, false). `end` starts one past `start`, so each
    // pass moves on by at least one character.
    qsizetype start = 0;
    while (start < text.size()) {
        const bool digits = text[start].isDigit();
        qsizetype end = start + 1;
        while (end < text.size() && text[end].isDigit() == digits)
            ++end;
        run(start, end - start, digits);
        start = end;
    }
}

// Has to count as `paintTabular` advances: a cell for each digit and the natural width for the
// rest. "12m" is two cells plus the width of "m". `layout` takes the width of the age from here.
double tabularWidth(const QFontMetricsF& metrics, const QString& text)
{
    const double cell = digitCell(metrics);
    double width = 0;
    digitRuns(text, [&](qsizetype start, qsizetype length, bool digits) {
        width += digits ? cell * double(length) : metrics.horizontalAdvance(text.mid(start, length));
    });
    return width;
}

void paintTabular(QPainter& painter, const QString& text, double size, const QColor& colour,
                  const QRectF& rect)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    const QFont font = SearchRow::font(size);
    const QFontMetricsF metrics(font);
    if (tabularWidth(metrics, text) > rect.width() + 0.01) {
        // Too long for its column: cut with an ellipsis like every other text.
        paintPlain(painter, text, size, colour, rect);
        return;
    }
    const double cell = digitCell(metrics);
    const double baseline = rect.top() + metrics.ascent();
    painter.setFont(font);
    painter.setPen(colour);
    double x = rect.left();
    digitRuns(text, [&](qsizetype start, qsizetype length, bool digits) {
        if (!digits) {
            const QString piece = text.mid(start, length);
            painter.drawText(QPointF(x, baseline), piece);
            x += metrics.horizontalAdvance(piece);
            // Leaves only this stretch; the next one is still drawn.
            return;
        }
        for (qsizetype i = start; i < start + length; ++i) {
            // Each digit is centred in its cell: one 5 wide in a cell of 7 starts 1 to the right,
            // and `x` still moves on by 7.
            const double advance = metrics.horizontalAdvance(text[i]);
            painter.drawText(QPointF(x + (cell - advance) / 2, baseline), QString(text[i]));
            x += cell;
        }
    });
}

QColor withAlpha(QColor colour, double factor)
{
    // Scales the alpha the colour already has instead of replacing it, so a label that is
    // translucent to begin with becomes fainter still.
    colour.setAlphaF(float(colour.alphaF() * factor));
    return colour;
}

} // namespace

SearchRow::Palette SearchRow::Palette::of(const QPalette& palette)
{
    // The window's own lightness decides between light and dark, so the opacities follow whatever
    // palette is passed in.
    const bool dark = palette.color(QPalette::Window).lightnessF() < 0.5;
    const QColor label = palette.color(QPalette::WindowText);
    Palette result;
    result.label = label;
    result.secondaryLabel = withAlpha(label, dark ? 0.55 : 0.5);
    result.tertiaryLabel = withAlpha(label, dark ? 0.25 : 0.26);
    result.selectedText = palette.color(QPalette::HighlightedText);
    result.selectedBackground = palette.color(QPalette::Highlight);
    // The signal colours are the board's, so that a session's mark looks the same in both.
    result.red = TilePaint::colour(purrlot::palette(TriageState::blocked).accent);
    // The function needs its namespace written out, because the parameter `palette` hides it here.
    result.green = TilePaint::colour(purrlot::palette(TriageState::done).accent);
    result.blue = TilePaint::colour(purrlot::palette(TriageState::working).accent);
    return result;
}

QColor SearchRow::colour(Element element, bool selected, bool hidden, const Palette& palette)
{
    // Selection comes before everything else: on the highlight fill the emphasis shows by weight
    // alone, and a hidden row's title is no longer dimmed.
    if (selected)
        return palette.selectedText;
    switch (element) {
    case Element::title:
    case Element::titleEmphasis:
        // Being hidden dims only the title; the other parts look the same in hidden and visible
        // rows.
        return hidden ? palette.secondaryLabel : palette.label;
    case Element::detailEmphasis:
        return palette.label;
    case Element::hiddenMark:
    case Element::sourceLine:
        return palette.tertiaryLabel;
    case Element::sourceSymbol:
    case Element::detail:
    case Element::age:
        break;
    }
    return palette.secondaryLabel;
}

// `selected` matters only for the two neutral marks. Unselected, idle takes the secondary label
// colour and quiet the fainter tertiary one; selected, they differ by symbol alone.
SearchRow::Mark SearchRow::mark(SearchMark mark, bool selected, const Palette& palette)
{
    switch (mark) {
    case SearchMark::needsYou:
        return {QStringLiteral("exclamationmark.circle.fill"), palette.red};
    case SearchMark::ready:
        return {QStringLiteral("checkmark.circle.fill"), palette.green};
    case SearchMark::working:
        return {QStringLiteral("ellipsis.circle.fill"), palette.blue};
    case SearchMark::idle:
        return {QStringLiteral("circle.inset.filled"),
                selected ? palette.selectedText : palette.secondaryLabel};
    case SearchMark::quiet:
        break;
    }
    return {QStringLiteral("circle"), selected ? palette.selectedText : palette.tertiaryLabel};
}

SearchRow::Texts SearchRow::texts(const QTimeZone& zone, const QLocale& locale,
                                  const QString& home) const
{
    Texts result;
    // The title is read without a check, here and in `layout` and `paint`, so a row has to be made
    // from an entry that has one.
    result.titleEmphasis = SearchMatcher::highlights(*entry.title, query.terms);
    // Put on one line before the terms are looked up, so the ranges below refer to the very string
    // that is painted.
    result.detail = oneLine(SearchCopy::detail(entry, query, now, zone, locale));
    if (!result.detail.isEmpty()) {
        result.detailEmphasis = SearchMatcher::highlights(result.detail, query.terms);
        // The home folder is never empty on a working desktop; without one the path stands.
        if (entry.folder())
            result.detailTooltip =
                home.isEmpty() ? *entry.folder() : SearchCopy::folderTooltip(*entry.folder(), home);
    }
    result.age = SearchCopy::age(entry.lastActive, now, zone, locale);
    result.ageTooltip = SearchCopy::lastActive(entry.lastActive, locale, zone);
    result.sourceLine = SearchSources::label(entry.source);
    if (entry.isArchived)
        result.sourceLine += QStringLiteral(" · archived");
    return result;
}

SearchRow::Layout SearchRow::layout(double width, const Texts& texts) const
{
    Layout result;
    result.background = QRectF(outerInset, 0, std::max(0.0, width - 2 * outerInset), height);
    const double left = outerInset + innerInset;
    // In a band too narrow for its insets the right edge stops at the left one, and `room` below
    // becomes 0. The title and the detail then have no width and are not painted.
    const double right = std::max(left, width - outerInset - innerInset);
    result.symbol = QRectF(left, (height - symbolFrame) / 2, symbolFrame, symbolFrame);

    const QFontMetricsF titleMetrics(font(titleSize));
    const QFontMetricsF smallMetrics(font(smallSize));
    const double titleHeight = titleMetrics.height();
    const double smallHeight = smallMetrics.height();

    // The left column takes what the right column and the least gap leave.
    const double columnLeft = left + symbolFrame + itemSpacing;
    // In a band 400 wide the content runs from 18 to 382, the left column starts at 56 and the
    // right one at 286. The gap of 28 leaves a `room` of 202. The mark needs 16 of that gap when
    // the age fills its column, which keeps it 12 clear of the title.
    const double rightLeft = right - rightColumn;
    const double room =
        std::max(0.0, rightLeft - itemSpacing - minimumGap - itemSpacing - columnLeft);
    const bool hasDetail = !texts.detail.isEmpty();
    const double columnHeight = titleHeight + (hasDetail ? lineSpacing + smallHeight : 0);
    // The lines are centred as a block. With heights of 16 and 14, two lines take 32 and start at
    // 6; a title alone starts at 14.
    const double top = (height - columnHeight) / 2;
    const QString title = oneLine(*entry.title);
    const double markWidth = entry.isHidden ? SearchSymbol::width(eyeSlash, smallSize) : 0;
    // The hidden mark's space comes off before the title is cut, so a long title gives way to the
    // mark. The mark follows the end of the title's text, not the edge of the column.
    const double titleRoom = std::max(0.0, room - (entry.isHidden ? titleSpacing + markWidth : 0));
    const double titleWidth =
        std::min(emphasisedWidth(title, texts.titleEmphasis, titleSize), titleRoom);
    result.title = QRectF(columnLeft, top, titleWidth, titleHeight);
    if (entry.isHidden)
        result.hiddenMark = QRectF(result.title.right() + titleSpacing,
                                   result.title.center().y() - smallSize / 2, markWidth, smallSize);
    if (hasDetail) {
        const double detailWidth =
            std::min(emphasisedWidth(texts.detail, texts.detailEmphasis, smallSize), room);
        result.detail =
            QRectF(columnLeft, result.title.bottom() + lineSpacing, detailWidth, smallHeight);
    }

    // The age and the mark share a line as high as the taller of them, and each is centred in it.
    const double firstLine = std::max(smallHeight, markSize);
    const double rightTop = (height - (firstLine + lineSpacing + smallHeight)) / 2;
    const double ageWidth = std::min(tabularWidth(smallMetrics, texts.age), rightColumn);
    result.age =
        QRectF(right - ageWidth, rightTop + (firstLine - smallHeight) / 2, ageWidth, smallHeight);
    // Placed from the age's left edge, so it moves with the width of the age and keeps the same
    // distance from it.
    result.mark = QRectF(result.age.left() - markSpacing - markSize,
                         rightTop + (firstLine - markSize) / 2, markSize, markSize);
    const double sourceWidth =
        std::min(smallMetrics.horizontalAdvance(texts.sourceLine), rightColumn);
    result.sourceLine =
        QRectF(right - sourceWidth, rightTop + firstLine + lineSpacing, sourceWidth, smallHeight);
    return result;
}

SearchRow::Tip SearchRow::toolTip(const QPointF& point, const Layout& layout,
                                  const Texts& texts) const
{
    // The point is in the band's coordinates, like the layout. Parts the row lacks have an empty
    // rectangle, which contains no point, so they need no test of their own.
    if (layout.hiddenMark.contains(point))
        return {QStringLiteral("Hidden"), layout.hiddenMark};
    if (layout.detail.contains(point) && !texts.detailTooltip.isEmpty())
        return {texts.detailTooltip, layout.detail};
    if (layout.age.contains(point))
        return {texts.ageTooltip, layout.age};
    return {};
}

// The width is not needed, since `layout` was already made for it. The selection's fill has to
// come first, as the rest is drawn on top of it.
void SearchRow::paint(QPainter& painter, double, const Texts& texts, const Layout& layout,
                      const Palette& palette) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (selected) {
        QPainterPath background;
        background.addRoundedRect(layout.background, cornerRadius, cornerRadius);
        painter.fillPath(background, palette.selectedBackground);
    }
    const bool hidden = entry.isHidden;
    SearchSymbol::paint(painter, SearchSources::symbol(entry.source), layout.symbol.center(),
                        symbolSize, colour(Element::sourceSymbol, selected, hidden, palette));
    paintEmphasised(painter, oneLine(*entry.title), texts.titleEmphasis, titleSize,
                    colour(Element::title, selected, hidden, palette),
                    colour(Element::titleEmphasis, selected, hidden, palette), layout.title);
    if (hidden)
        SearchSymbol::paint(painter, eyeSlash, layout.hiddenMark.center(), smallSize,
                            colour(Element::hiddenMark, selected, hidden, palette));
    if (!texts.detail.isEmpty())
        paintEmphasised(painter, texts.detail, texts.detailEmphasis, smallSize,
                        colour(Element::detail, selected, hidden, palette),
                        colour(Element::detailEmphasis, selected, hidden, palette), layout.detail);
    const Mark status = mark(entry.mark, selected, palette);
    SearchSymbol::paint(painter, status.symbol, layout.mark.center(), markSize, status.colour);
    paintTabular(painter, texts.age, smallSize, colour(Element::age, selected, hidden, palette),
                 layout.age);
    paintPlain(painter, texts.sourceLine, smallSize,
               colour(Element::sourceLine, selected, hidden, palette), layout.sourceLine);
    painter.restore();
}

QFont SearchRow::font(double size, bool semibold)
{
    QFont result;
    // The panel's points are logical pixels, as on the board.
    result.setPixelSize(std::max(1, int(std::lround(size))));
    result.setWeight(semibold ? QFont::DemiBold : QFont::Normal);
    return result;
}

} // namespace purrlot
