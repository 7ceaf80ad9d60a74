#include "app/search/SearchQueryField.h"

#include "app/search/SearchKeyViews.h"
#include "core/search/SearchCopy.h"
#include "core/search/SearchModel.h"

#include <QKeyEvent>
#include <QPalette>
#include <QPointer>
#include <QTimer>

namespace purrlot {

namespace {

enum class Command { none, up, down, first, last, pageUp, pageDown, primary, cancel, next, back };

// The keys the field answers instead of editing. Only the plain key (or the one modifier the
// command names) counts: Shift+Home and the like still select text.
Command commandOf(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    switch (key.key()) {
    case Qt::Key_Up:
        return plain ? Command::up : mods == Qt::ControlModifier ? Command::first : Command::none;
    case Qt::Key_Down:
        return plain ? Command::down : mods == Qt::ControlModifier ? Command::last : Command::none;
    case Qt::Key_Home:
        return plain ? Command::first : Command::none;
    case Qt::Key_End:
        return plain ? Command::last : Command::none;
    case Qt::Key_PageUp:
        return plain ? Command::pageUp : Command::none;
    case Qt::Key_PageDown:
        return plain ? Command::pageDown : Command::none;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return plain ? Command::primary : Command::none;
    case Qt::Key_Escape:
        return plain ? Command::cancel : Command::none;
    case Qt::Key_Tab:
        return plain ? Command::next : Command::none;
    case Qt::Key_Backtab:
        return plain || mods == Qt::ShiftModifier ? Command::back : Command::none;
    default:
        return Command::none;
    }
}

} // namespace

SearchQueryField::SearchQueryField(SearchModel& model, SearchKeyViews& keyViews, QWidget* parent)
    : QLineEdit(parent), m_model(model), m_keyViews(keyViews)
{
    setFrame(false);
    setAutoFillBackground(false);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    QFont font = this->font();
    // Sizes are points of the panel, which are pixels here.
    font.setPixelSize(22);
    setFont(font);
    setPlaceholderText(SearchCopy::placeholder());
    setAccessibleName(QStringLiteral("Find Session"));
    setFocusPolicy(Qt::StrongFocus);
    m_keyViews.setField(this);
    // Only the user's edits: the model's own text comes back through update().
    connect(this, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_model.setText(text); });
}

SearchQueryField::~SearchQueryField() = default;

void SearchQueryField::update(const QString& text, bool isEnabled, int focusRequest)
{
    // While the user types, field and model agree, so caret and selection stay put; a change
    // from elsewhere (the clear button, Escape) replaces the text.
    if (this->text() != text)
        setText(text);
    setEnabled(isEnabled);
    if (focusRequest != m_focusRequest) {
        // Counted as used whether or not the focus can be taken when the turn comes.
        m_focusRequest = focusRequest;
        QPointer<SearchQueryField> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self)
                SearchKeyViews::focus(self);
        });
    }
}

bool SearchQueryField::event(QEvent* event)
{
    auto* key = dynamic_cast<QKeyEvent*>(event);
    if (key && commandOf(*key) != Command::none) {
        // Ahead of the window's shortcuts and Qt's own Tab chain.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && command(*key)) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

bool SearchQueryField::command(const QKeyEvent& key)
{
    switch (commandOf(key)) {
    case Command::none:
        return false;
    case Command::up:
        m_model.move(-1);
        break;
    case Command::down:
        m_model.move(1);
        break;
    case Command::first:
        m_model.moveTo(0);
        break;
    case Command::last:
        m_model.moveTo(int(m_model.results().rows.size()) - 1);
        break;
    case Command::pageUp:
        m_model.move(-page);
        break;
    case Command::pageDown:
        m_model.move(page);
        break;
    case Command::primary:
        m_model.performPrimary();
        break;
    case Command::cancel:
        m_model.cancel();
        break;
    case Command::next:
        m_keyViews.step(this, 1);
        break;
    case Command::back:
        m_keyViews.step(this, -1);
        break;
    }
    return true;
}

} // namespace purrlot
