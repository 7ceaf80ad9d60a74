/*
 * Turns a plain label into a caption by setting its font, colour role and wrapping once, in the
 * constructor; the text is shown literally, not as markup.
 */
#include "app/settings/Note.h"

namespace purrlot {

Note::Note(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setObjectName(QStringLiteral("note"));
    setWordWrap(true);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    setForegroundRole(QPalette::PlaceholderText);
}

} // namespace purrlot
