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
    QString shown = fromUserText(title);
    if (shown.size() > maxTitleLength) {
        qsizetype cut = maxTitleLength - 1;
        // Neither half of a surrogate pair nor half of an escaped "&&" is left behind.
        if (shown[cut - 1].isHighSurrogate())
            --cut;
        if (shown.left(cut).count(u'&') % 2 != 0)
            --cut;
        shown = shown.left(cut) + u'…';
    }
    if (!subtitle.isEmpty())
        shown += QStringLiteral("   ") + fromUserText(subtitle);
    return shown;
}

} // namespace purrlot::MenuText
