#pragma once

#include <QChar>
#include <QStringView>

namespace purrlot {

// The characters that end a line: LF, VT, FF, CR, NEL, LS and PS.
inline bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// Only spaces and tabs come off: a line break at either end is kept.
inline QStringView trimmedOfSpacesAndTabs(QStringView text)
{
    const auto isSpaceOrTab = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && isSpaceOrTab(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isSpaceOrTab(text.back()))
        text.chop(1);
    return text;
}

// The tab and every Unicode space separator (U+0020, U+00A0, U+2003, U+202F, U+3000, ...) come
// off both ends; line breaks stay.
inline QStringView trimmedOfSpaceSeparators(QStringView text)
{
    const auto isBlank = [](QChar c) {
        return c == u'\t' || c.category() == QChar::Separator_Space;
    };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

} // namespace purrlot
