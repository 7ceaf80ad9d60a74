#include "app/search/SearchView.h"

#include "app/board/TilePaint.h"
#include "app/search/FilterButton.h"
#include "app/search/SearchQueryField.h"
#include "app/search/SearchSymbol.h"
#include "core/base/Clock.h"
#include "core/base/RelativeTime.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchModel.h"

#include <QAbstractButton>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <cmath>

namespace purrlot {

namespace {

// The text styles of the panel, as shades of the palette's text colour so that they follow
// light and dark palettes alike.
QColor secondary(const QWidget* widget)
{
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(0.55f);
    return colour;
}

QColor tertiary(const QWidget* widget)
{
    QColor colour = widget->palette().color(QPalette::WindowText);
    colour.setAlphaF(0.3f);
    return colour;
}

QFont systemFont(double size, TileFont::Weight weight = TileFont::Weight::regular)
{
    return TilePaint::font(TileFont{.size = size, .weight = weight});
}

void tint(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The magnifying glass in a square `box`, the size of the symbol at that font size.
void paintMagnifier(QPainter& painter, const QRectF& box, const QColor& colour)
{
    SearchSymbol::paint(painter, QStringLiteral("magnifyingglass"), box.center(),
                        std::min(box.width(), box.height()), colour);
}

// The magnifying glass as a picture of its own; decorative, so it takes no pointer events.
class Magnifier final : public QWidget {
public:
    Magnifier(double size, bool faint, QWidget* parent) : QWidget(parent), m_faint(faint)
    {
        setFixedSize(int(std::ceil(size)), int(std::ceil(size)));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintMagnifier(painter, rect(), m_faint ? tertiary(this) : secondary(this));
    }

private:
    bool m_faint;
};

// The query row. The magnifier is painted by the row itself rather than by a child, so that
// it never shows up to assistive technologies.
class FieldRow final : public QWidget {
public:
    explicit FieldRow(QWidget* parent) : QWidget(parent) {}
    QRect glyph;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        paintMagnifier(painter, glyph, secondary(this));
    }
};

// The clear button: a filled circle with a cross cut out of it.
class ClearButton final : public QAbstractButton {
public:
    explicit ClearButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::ArrowCursor);
        setFixedSize(16, 16);
        setAccessibleName(QStringLiteral("Clear"));
        setToolTip(QString());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor colour = tertiary(this);
        if (isDown())
            colour.setAlphaF(std::min(1.0f, colour.alphaF() * 1.8f));
        SearchSymbol::paint(painter, QStringLiteral("xmark.circle.fill"), QRectF(rect()).center(),
                            width(), colour);
    }
};

// The small indeterminate progress indicator: twelve spokes whose brightness runs round.
// A progress bar underneath, so that it reads as one to assistive technologies.
class Spinner final : public QProgressBar {
public:
    explicit Spinner(QWidget* parent) : QProgressBar(parent)
    {
        setRange(0, 0);
        setTextVisible(false);
        setFixedSize(16, 16);
        m_timer.setInterval(83);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_step = (m_step + 1) % spokes;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const double outer = width() / 2.0 - 1;
        const double inner = outer * 0.45;
        const QColor base = palette().color(QPalette::WindowText);
        for (int i = 0; i < spokes; ++i) {
            const int age = (m_step - i + spokes) % spokes;
            QColor colour = base;
            colour.setAlphaF(float(0.85 - 0.6 * age / double(spokes - 1)));
            QPen pen(colour, 1.6);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            const double angle = 2 * M_PI * i / spokes - M_PI / 2;
            const QPointF dir(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + dir * inner, centre + dir * outer);
        }
    }
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }

private:
    static constexpr int spokes = 12;
    QTimer m_timer;
    int m_step = 0;
};

// One line of the footer: the first of its texts that fits whole, else the last cut short
// with an ellipsis. Takes the width the buttons leave.
class LineLabel final : public QLabel {
public:
    explicit LineLabel(QWidget* parent) : QLabel(parent)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(0);
    }

    void setTexts(QStringList texts)
    {
        if (texts == m_texts)
            return;
        m_texts = std::move(texts);
        fit();
    }

    // The width its last text needs whole.
    int wholeWidth() const
    {
        return m_texts.isEmpty()
                   ? 0
                   : int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_texts.last()))) + 1;
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        const QFontMetricsF metrics(font());
        const double room = contentsRect().width();
        QString chosen;
        bool fits = false;
        for (const QString& text : m_texts) {
            chosen = text;
            fits = metrics.horizontalAdvance(text) <= room;
            if (fits)
                break;
        }
        const QString shown = fits ? chosen : metrics.elidedText(chosen, Qt::ElideRight, room);
        if (shown != text())
            setText(shown);
        // Read out whole, even when it is cut on the screen.
        setAccessibleName(chosen);
    }

    QStringList m_texts;
};

// A footer button: its plain title in the secondary style, never cut or wrapped.
class Hint final : public QAbstractButton {
public:
    explicit Hint(QWidget* parent) : QAbstractButton(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setFont(systemFont(11));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetricsF metrics(font());
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))),
                     int(std::ceil(metrics.height())));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QColor colour = secondary(this);
        if (isDown())
            colour = palette().color(QPalette::WindowText);
        painter.setFont(font());
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
};

// The footer's row. The count is never cut: when the row has no room for it whole and the
// hints, the hints give way, the last first, and the primary action's hint last of all. A
// message may be cut, and then the hints show as asked.
class FooterRow final : public QWidget {
public:
    // The flexible space between the count and the hints is at least this wide.
    static constexpr int minimumGap = 8;

    explicit FooterRow(QWidget* parent) : QWidget(parent) {}

    void setParts(LineLabel* count, std::array<QAbstractButton*, 3> hints)
    {
        m_count = count;
        m_hints = hints;
    }

    void setHints(bool counting, std::array<bool, 3> wanted)
    {
        m_counting = counting;
        m_wanted = wanted;
        fit();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        fit();
    }

private:
    void fit()
    {
        const auto* line = static_cast<const QHBoxLayout*>(layout());
        if (!m_count || !line)
            return;
        const QMargins margins = line->contentsMargins();
        const int room = width() - margins.left() - margins.right();
        const int spacing = line->spacing();
        // The count, the flexible space of at least 8 and the gaps around it.
        int used = m_count->wholeWidth() + spacing + minimumGap;
        bool fits = true;
        for (std::size_t i = 0; i < m_hints.size(); ++i) {
            bool shown = m_wanted[i];
            if (shown && m_counting) {
                used += spacing + m_hints[i]->sizeHint().width();
                fits = fits && used <= room;
                shown = fits;
            }
            m_hints[i]->setVisible(shown);
        }
    }

    LineLabel* m_count = nullptr;
    std::array<QAbstractButton*, 3> m_hints{};
    std::array<bool, 3> m_wanted{};
    bool m_counting = false;
};

// The thin line between the parts of the column.
class Divider final : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QColor colour = palette().color(QPalette::WindowText);
        colour.setAlphaF(0.12f);
        QPainter(this).fillRect(rect(), colour);
    }
};

QLabel* centredLabel(QWidget* parent, const QFont& font)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setFont(font);
    return label;
}

} // namespace

SearchResultsList::Closures SearchView::listClosures(SearchModel& model, const Clock& clock,
                                                     std::function<QPoint()> pointer)
{
    SearchResultsList::Closures closures;
    closures.pointerMoved = [&model, pointer = std::move(pointer)](const QString& id) {
        if (SearchViewState::pointerMoves(model.lastPointer, pointer()))
            model.pick(id);
    };
    closures.click = [&model](const QString& id) {
        model.pick(id);
        model.performPrimary();
    };
    closures.accessibilityLabel = [&clock](const SearchEntry& entry) {
        return SearchCopy::accessibilityLabel(
            entry, RelativeTime::words(entry.lastActive, clock.now(), QLocale()));
    };
    return closures;
}

SearchView::SearchView(SearchModel& model, SearchKeyViews& keyViews, const Clock& clock,
                       QWidget* parent)
    : QWidget(parent), m_model(model)
{
    setFixedSize(width, height);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The query row.
    auto* fieldRow = new FieldRow(this);
    fieldRow->setFixedHeight(52);
    auto* row = new QHBoxLayout(fieldRow);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(10);
    // The magnifier, 18 points, sits in the space the row keeps for it at its left. (A box
    // layout puts no spacing beside a space item, so the space holds the row's spacing too.)
    row->addSpacing(18 + 10);
    fieldRow->glyph = QRect(16, (52 - 18) / 2, 18, 18);
    m_field = new SearchQueryField(model, keyViews, fieldRow);
    m_field->setFixedHeight(30);
    m_field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_field, 1);
    m_progress = new Spinner(fieldRow);
    m_progress->setAccessibleName(SearchCopy::reading());
    row->addWidget(m_progress);
    m_clear = new ClearButton(fieldRow);
    row->addWidget(m_clear);
    column->addWidget(fieldRow);

    // The filter bar.
    auto* filterBar = new QWidget(this);
    filterBar->setFixedHeight(34);
    auto* filters = new QHBoxLayout(filterBar);
    filters->setContentsMargins(12, 0, 0, 0);
    filters->setSpacing(6);
    m_source = new FilterButton(FilterButton::Kind::source, model, keyViews, filterBar);
    m_time = new FilterButton(FilterButton::Kind::time, model, keyViews, filterBar);
    filters->addWidget(m_source);
    filters->addWidget(m_time);
    filters->addStretch(1);
    column->addWidget(filterBar);

    column->addWidget(new Divider(this));

    // The result area.
    m_content = new QStackedWidget(this);
    m_blank = new QWidget(m_content);
    m_content->addWidget(m_blank);
    m_list = new SearchResultsList(listClosures(model, clock, [] { return QCursor::pos(); }), clock,
                                   m_content);
    m_content->addWidget(m_list);

    m_noResults = new QWidget(m_content);
    {
        auto* stack = new QVBoxLayout(m_noResults);
        // Wrapped lines fill the stack's width: its margins keep them to a readable measure.
        stack->setContentsMargins((width - 440) / 2, 0, (width - 440) / 2, 0);
        stack->setSpacing(0);
        stack->addStretch(1);
        auto* icon = new Magnifier(44, false, m_noResults);
        stack->addWidget(icon, 0, Qt::AlignHCenter);
        stack->addSpacing(14);
        m_noResultsTitle = centredLabel(m_noResults, systemFont(17, TileFont::Weight::bold));
        stack->addWidget(m_noResultsTitle);
        stack->addSpacing(6);
        m_noResultsText = centredLabel(m_noResults, systemFont(13));
        stack->addWidget(m_noResultsText);
        stack->addSpacing(14);
        m_searchEverything = new QPushButton(m_noResults);
        // A click widens the search and leaves the keyboard with the query.
        m_searchEverything->setFocusPolicy(Qt::TabFocus);
        stack->addWidget(m_searchEverything, 0, Qt::AlignHCenter);
        stack->addStretch(1);
    }
    m_content->addWidget(m_noResults);

    m_nothingYet = new QWidget(m_content);
    {
        auto* stack = new QVBoxLayout(m_nothingYet);
        stack->setContentsMargins((width - 380) / 2, 0, (width - 380) / 2, 0);
        stack->setSpacing(8);
        stack->addStretch(1);
        stack->addWidget(new Magnifier(32, true, m_nothingYet), 0, Qt::AlignHCenter);
        QLabel* title = centredLabel(m_nothingYet, systemFont(15, TileFont::Weight::semibold));
        title->setText(SearchCopy::nothingYetTitle());
        stack->addWidget(title);
        m_nothingYetText = centredLabel(m_nothingYet, systemFont(12));
        m_nothingYetText->setText(SearchCopy::nothingYet());
        stack->addWidget(m_nothingYetText);
        stack->addStretch(1);
    }
    m_content->addWidget(m_nothingYet);
    column->addWidget(m_content, 1);

    column->addWidget(new Divider(this));

    // The footer.
    auto* footer = new FooterRow(this);
    m_footer = footer;
    footer->setFixedHeight(30);
    auto* line = new QHBoxLayout(footer);
    line->setContentsMargins(16, 0, 16, 0);
    line->setSpacing(14);
    auto* message = new LineLabel(footer);
    m_message = message;
    m_message->setFont(systemFont(11));
    line->addWidget(m_message, 1);
    auto* count = new LineLabel(footer);
    m_count = count;
    m_count->setFont(systemFont(11));
    line->addWidget(m_count, 1);
    line->addSpacing(FooterRow::minimumGap);
    m_primary = new Hint(footer);
    m_finder = new Hint(footer);
    m_copy = new Hint(footer);
    footer->setParts(count, {m_primary, m_finder, m_copy});
    line->addWidget(m_primary);
    line->addWidget(m_finder);
    line->addWidget(m_copy);
    column->addWidget(footer);

    retint();

    // Controls act through the model only.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_model.setText(QString());
        m_model.requestFocus();
    });
    connect(m_searchEverything, &QAbstractButton::clicked, this, [this] {
        m_model.setSource(SearchSourceFilter::all);
        m_model.setTime(SearchTimeRange::any);
    });
    connect(m_primary, &QAbstractButton::clicked, this, [this] { m_model.performPrimary(); });
    connect(m_finder, &QAbstractButton::clicked, this, [this] { m_model.showInFinder(); });
    connect(m_copy, &QAbstractButton::clicked, this, [this] { m_model.copyCommand(); });

    // The field keeps up with the model at once, so typing never races the model's echo;
    // the rest is drawn once per turn of the event loop, after the model has finished a
    // change that it reports in several signals (results, then selection, then scrolling).
    connect(&model, &SearchModel::textChanged, this, [this] {
        showField();
        changed(fieldRowPart | contentPart);
    });
    connect(&model, &SearchModel::focusRequested, this, &SearchView::showField);
    connect(&model, &SearchModel::filtersChanged, this,
            [this] { changed(filtersPart | contentPart); });
    connect(&model, &SearchModel::resultsChanged, this,
            [this] { changed(listPart | contentPart | footerPart); });
    connect(&model, &SearchModel::entriesChanged, this, [this] { changed(contentPart); });
    connect(&model, &SearchModel::positionChanged, this,
            [this] { changed(listPart | footerPart); });
    connect(&model, &SearchModel::scrollTargetChanged, this, [this] { changed(listPart); });
    connect(&model, &SearchModel::readingChanged, this,
            [this] { changed(fieldRowPart | contentPart | footerPart); });
    connect(&model, &SearchModel::probesChanged, this, [this] { changed(footerPart); });
    connect(&model, &SearchModel::refusalChanged, this, [this] { changed(footerPart); });
    connect(&model, &SearchModel::copiedChanged, this, [this] { changed(footerPart); });

    showField();
    m_dirty = allParts;
    render();
}

SearchView::~SearchView() = default;

void SearchView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && !m_retinting)
        retint();
}

void SearchView::retint()
{
    m_retinting = true;
    const QColor faint = secondary(this);
    for (QLabel* label : {m_message, m_count, m_noResultsText, m_nothingYetText})
        tint(label, faint);
    m_retinting = false;
}

void SearchView::changed(int parts)
{
    if (m_dirty == 0)
        QMetaObject::invokeMethod(this, &SearchView::render, Qt::QueuedConnection);
    m_dirty |= parts;
}

void SearchView::render()
{
    const int parts = std::exchange(m_dirty, 0);
    if (parts & fieldRowPart)
        showFieldRow();
    if (parts & filtersPart)
        showFilters();
    if (parts & listPart)
        showList();
    if (parts & contentPart)
        showContent();
    if (parts & footerPart)
        showFooter();
}

void SearchView::showField()
{
    m_field->update(m_model.text(), true, m_model.focusRequest());
}

void SearchView::showFieldRow()
{
    const SearchViewState::FieldRow shown = SearchViewState::fieldRow(m_model);
    if (shown == m_shownFieldRow)
        return;
    m_shownFieldRow = shown;
    m_progress->setVisible(shown.showsProgress);
    m_clear->setVisible(shown.showsClear);
}

void SearchView::showFilters()
{
    const SearchViewState::Filter source = SearchViewState::sourceFilter(m_model.source());
    if (source != m_shownSource) {
        m_shownSource = source;
        m_source->update(source.label, source.narrowed);
    }
    const SearchViewState::Filter time = SearchViewState::timeFilter(m_model.time());
    if (time != m_shownTime) {
        m_shownTime = time;
        m_time->update(time.label, time.narrowed);
    }
}

void SearchView::showList()
{
    // A list not on show keeps the size it will show at: a row it is asked to bring into
    // view meanwhile (the first row, when the first rows arrive while a placeholder shows) is
    // then measured against the rows that will be in sight, not against a stale size that
    // would scroll it past its first header.
    if (!m_list->isVisible() && m_list->size() != m_content->contentsRect().size())
        m_list->resize(m_content->contentsRect().size());
    m_list->show(m_model.results(), m_model.query(), m_model.position().selection,
                 m_model.scrollTarget(), m_model.position().generation);
}

void SearchView::showContent()
{
    switch (SearchViewState::content(m_model)) {
    case SearchViewState::Content::list:
        m_content->setCurrentWidget(m_list);
        return;
    case SearchViewState::Content::blank:
        m_content->setCurrentWidget(m_blank);
        return;
    case SearchViewState::Content::nothingYet:
        m_content->setCurrentWidget(m_nothingYet);
        return;
    case SearchViewState::Content::noResults:
        break;
    }
    const SearchViewState::NoResults shown = SearchViewState::noResults(m_model);
    if (shown != m_shownNoResults) {
        m_shownNoResults = shown;
        m_noResultsTitle->setText(shown.title);
        m_noResultsText->setText(shown.description);
        m_searchEverything->setVisible(shown.searchEverything.has_value());
        m_searchEverything->setText(shown.searchEverything.value_or(QString()));
    }
    m_content->setCurrentWidget(m_noResults);
}

void SearchView::showFooter()
{
    const SearchViewState::Footer shown = SearchViewState::footer(m_model);
    if (shown == m_shownFooter)
        return;
    m_shownFooter = shown;
    m_message->setVisible(shown.message.has_value());
    static_cast<LineLabel*>(m_message)->setTexts(shown.message ? QStringList{*shown.message}
                                                               : QStringList{});
    m_message->setToolTip(shown.message.value_or(QString()));
    m_count->setVisible(!shown.message);
    static_cast<LineLabel*>(m_count)->setTexts({shown.count, shown.shortCount});
    m_primary->setText(shown.primary.value_or(QString()));
    m_finder->setText(shown.finder.value_or(QString()));
    m_copy->setText(shown.copy.value_or(QString()));
    static_cast<FooterRow*>(m_footer)->setHints(
        !shown.message,
        {shown.primary.has_value(), shown.finder.has_value(), shown.copy.has_value()});
}

} // namespace purrlot
