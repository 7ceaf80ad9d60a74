#include "core/board/MenuText.h"

namespace purrlot::MenuText {

QString fromUserText(QStringView text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\t':
        case u'\n':
        case u'\v':
        case u'\f':
        case u'\r':
        case 0x85:   // next line
        case 0x2028: // line separator
        case 0x2029: // paragraph separator
            continue;
        case u'&':
            shown += QStringLiteral("&&");
            continue;
        default:
            shown += c;
        }
    }
    return shown;
}

QString withSubtitle(QStringView title, QStringView subtitle)
{
    QString text = fromUserText(title);
    if (!subtitle.isEmpty())
        text += u'\t' + fromUserText(subtitle);
    return text;
}

} // namespace purrlot::MenuText
