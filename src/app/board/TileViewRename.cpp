#include "app/board/TilePaint.h"
#include "app/board/TileView.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <algorithm>

namespace purrlot {

namespace {

// Selects the whole text with the cursor at its start, so that a name longer than the field
// shows its beginning (selectAll leaves the cursor, and so the view, at the end).
void selectAllFromStart(QLineEdit* field)
{
    const qsizetype length = field->text().size();
    field->setSelection(int(length), -int(length));
}

// Only while the field is still the one its window gives the keyboard to: one the focus has
// left again in the meantime would show a selection nobody can type over.
void selectAllOfFocused(QLineEdit* field)
{
    if (field->window()->focusWidget() == field)
        selectAllFromStart(field);
}

} // namespace

void TileView::startRename()
{
    // The program takes the keyboard for typing, as the board panel does not on its own.
    window()->activateWindow();
    m_rename.start(m_inputs.name);
    if (!m_titleField) {
        m_titleField = new QLineEdit(this);
        m_subtitleField = new QLineEdit(this);
        for (QLineEdit* field : {m_titleField, m_subtitleField}) {
            field->setFrame(false);
            field->setAttribute(Qt::WA_MacShowFocusRect, false);
            field->installEventFilter(this);
            connect(field, &QLineEdit::returnPressed, this, &TileView::commitRename);
        }
        connect(m_titleField, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_rename.edit(TileRename::Line::title, text); });
        connect(m_subtitleField, &QLineEdit::textEdited, this,
                [this](const QString& text) { m_rename.edit(TileRename::Line::subtitle, text); });
    }
    // The fields lie on the tile: while they show, the tile paints itself above the stage.
    if (m_stage)
        show();
    m_titleField->setText(m_rename.draft().title);
    m_subtitleField->setText(m_rename.draft().subtitle);
    // A field shows the start of what it holds, not the end a new text puts the cursor at: the
    // end of a long subtitle reads as what is left of the old one cut off.
    m_subtitleField->setCursorPosition(0);
    // The fields take clicks while they show.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    placeFields();
    m_titleField->show();
    m_subtitleField->show();
    m_rename.focus(TileRename::Line::title);
    m_titleField->setFocus(Qt::OtherFocusReason);
    // Entering a field selects all of it, once the focus has settled.
    QTimer::singleShot(0, m_titleField, [field = m_titleField] { selectAllOfFocused(field); });
    repaintAll();
}

void TileView::endRename()
{
    if (m_rename.isRenaming())
        m_rename.cancel(m_inputs.name);
    m_rename.focus(std::nullopt);
    if (m_titleField) {
        // A field hidden with the keyboard would take it back when it shows again, at the
        // next rename, beside the title field that is given it.
        for (QLineEdit* field : {m_titleField, m_subtitleField}) {
            if (field->window()->focusWidget() == field)
                field->clearFocus();
            field->deselect();
        }
        m_titleField->hide();
        m_subtitleField->hide();
    }
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    if (m_stage)
        hide();
    repaintAll();
}

void TileView::commitRename()
{
    const std::optional<CustomName> name = m_rename.commit();
    if (!name)
        return;
    endRename();
    Q_EMIT renameEnded();
    Q_EMIT renamed(*name);
}

void TileView::cancelRename()
{
    if (!m_rename.isRenaming())
        return;
    m_rename.cancel(m_inputs.name);
    endRename();
    Q_EMIT renameEnded();
}

void TileView::focusMoved()
{
    if (!m_rename.isRenaming())
        return;
    if (m_titleField->hasFocus())
        m_rename.focus(TileRename::Line::title);
    else if (m_subtitleField->hasFocus())
        m_rename.focus(TileRename::Line::subtitle);
    else
        m_rename.focus(std::nullopt);
    // Focus that left both fields without Return or Escape keeps what was typed.
    if (const std::optional<CustomName> name = m_rename.commitIfAbandoned()) {
        endRename();
        Q_EMIT renameEnded();
        Q_EMIT renamed(*name);
    }
}

bool TileView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && (field == m_titleField || field == m_subtitleField)) {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            cancelRename();
            return true;
        }
        if (event->type() == QEvent::FocusIn) {
            m_rename.focus(field == m_titleField ? TileRename::Line::title
                                                 : TileRename::Line::subtitle);
            QTimer::singleShot(0, field, [field] { selectAllOfFocused(field); });
        } else if (event->type() == QEvent::FocusOut) {
            // Checked on the next turn, when the focus has arrived wherever it went.
            QTimer::singleShot(0, this, &TileView::focusMoved);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TileView::placeFields()
{
    if (!m_titleField)
        return;
    const TileLayout shown = layout();
    const QFont titleFont = TilePaint::font(shown.renameTitleFont);
    const QFont subtitleFont = TilePaint::font(shown.renameSubtitleFont);
    const double titleHeight = QFontMetricsF(titleFont).height() + 2;
    const double subtitleHeight = QFontMetricsF(subtitleFont).height() + 2;
    double top = 0;
    double header = shown.headerStandIn;
    if (shown.shown.header) {
        top = shown.headerTopPadding;
        header = std::max(shown.stateMarkFrame.height(), TilePaint::lineHeight(shown.smallFont));
    }
    const double spare = std::max(0.0, shown.size.height() - shown.bottomPadding - top - header -
                                           titleHeight - subtitleHeight);
    const QPointF card = m_placedAt + shown.offset - QPointF(pos());
    const double left = card.x() + shown.sidePadding;
    const double width = shown.size.width() - 2 * shown.sidePadding;
    const double y = card.y() + top + header + spare / 2;
    auto style = [](QLineEdit* field, const QFont& font, const Rgb& colour) {
        field->setFont(font);
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, TilePaint::colour(colour));
        palette.setColor(QPalette::Base, Qt::transparent);
        field->setPalette(palette);
        field->setTextMargins(0, 0, 0, 0);
    };
    style(m_titleField, titleFont, shown.titleColour);
    style(m_subtitleField, subtitleFont, shown.subtitleColour);
    m_titleField->setGeometry(QRectF(left, y, width, titleHeight).toAlignedRect());
    m_subtitleField->setGeometry(
        QRectF(left, y + titleHeight, width, subtitleHeight).toAlignedRect());
}

} // namespace purrlot
