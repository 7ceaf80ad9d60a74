#include "core/base/DisplayText.h"

#include "core/base/Graphemes.h"
#include "core/base/LineText.h"

#include <algorithm>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace purrlot::DisplayText {

namespace {

bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool isMark(char32_t c)
{
    switch (u_charType(static_cast<UChar32>(c))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
        return true;
    default:
        return false;
    }
}

QString withoutControls(QStringView text, Breaks breaks)
{
    // Never longer than the text: written straight into its room, with no check of space for
    // each character.
    QString out(text.size(), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* to = begin;
    const char16_t lineBreak = breaks == Breaks::toSpace ? u' ' : u'\n';
    const char16_t tab = breaks == Breaks::toSpace ? u' ' : u'\t';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isLineBreak(c)) {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            *to++ = lineBreak;
        } else if (c == u'\t') {
            *to++ = tab;
        } else if (!isControl(c.unicode()) && !isBidiControl(c.unicode())) {
            *to++ = c.unicode();
        }
    }
    out.truncate(to - begin);
    return out;
}

// One user-perceived character with its marks and length bounded; never splits a pair.
void appendBounded(QString& out, QStringView grapheme)
{
    int marks = 0;
    qsizetype units = 0;
    for (qsizetype i = 0; i < grapheme.size();) {
        qsizetype width = 1;
        char32_t c = grapheme[i].unicode();
        if (grapheme[i].isHighSurrogate() && i + 1 < grapheme.size() &&
            grapheme[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(grapheme[i], grapheme[i + 1]);
            width = 2;
        }
        if (units + width > maxUnitsPerGrapheme)
            return;
        const bool mark = i > 0 && isMark(c);
        if (!mark || marks < maxMarksPerGrapheme) {
            out.append(grapheme.sliced(i, width));
            units += width;
            marks += mark ? 1 : 0;
        }
        i += width;
    }
}

} // namespace

QString clean(QStringView text, Breaks breaks)
{
    const QString kept = withoutControls(text, breaks);
    // Plain ASCII, as branches, folders and most prompts are: with the line breaks settled,
    // every character is a grapheme of its own, so the boundary finder has nothing to add.
    if (std::all_of(kept.cbegin(), kept.cend(), [](QChar c) { return c.unicode() < 0x80; }))
        return kept.left(maxGraphemes);

    // ICU finds the boundaries as it goes: past the kept characters nothing is segmented.
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(kept.utf16()),
                                    static_cast<int32_t>(kept.size()));
    icu::BreakIterator* iterator = graphemeBreaks(source);
    if (!iterator)
        return kept.left(maxGraphemes);

    QString out;
    int32_t start = iterator->first();
    int count = 0;
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE && count < maxGraphemes;
         start = end, end = iterator->next(), ++count)
        appendBounded(out, QStringView(kept).sliced(start, end - start));
    return out;
}

} // namespace purrlot::DisplayText
