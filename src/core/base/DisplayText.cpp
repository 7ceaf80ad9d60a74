#include "core/base/DisplayText.h"

#include "core/base/Graphemes.h"
#include "core/base/LineText.h"

#include <algorithm>
#include <optional>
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
        // Printable ASCII, most of any text, is neither a break nor a control.
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            *to++ = c.unicode();
            continue;
        }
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

std::optional<QString> cleanStart(QStringView start, Breaks breaks)
{
    // Line breaks and controls are settled character by character (a CR cut from its LF
    // still makes the one break the pair makes), and where one character ends depends only
    // on the characters up to the one after it: when the kept characters and the one after
    // them all lie inside the start, the start gives what the whole would.
    const QString kept = withoutControls(start, breaks);
    if (kept.size() <= maxGraphemes)
        return std::nullopt;
    // Plain ASCII up to and including the character after the last kept one: each is a
    // character of its own, as the whole text's segmentation would find.
    if (std::all_of(kept.cbegin(), kept.cbegin() + maxGraphemes + 1,
                    [](QChar c) { return c.unicode() < 0x80; }))
        return kept.left(maxGraphemes);
    const icu::UnicodeString source(false, reinterpret_cast<const UChar*>(kept.utf16()),
                                    static_cast<int32_t>(kept.size()));
    icu::BreakIterator* iterator = graphemeBreaks(source);
    if (!iterator)
        return std::nullopt;
    QString out;
    int32_t from = iterator->first();
    for (int count = 0; count < maxGraphemes; ++count) {
        const int32_t end = iterator->next();
        // The start's end is no boundary of the whole text: a character reaching it may go on.
        if (end == icu::BreakIterator::DONE || end >= kept.size())
            return std::nullopt;
        appendBounded(out, QStringView(kept).sliced(from, end - from));
        from = end;
    }
    // The character after the last kept one must end inside the start too, so that the last
    // kept one's end is the whole text's.
    const int32_t next = iterator->next();
    if (next == icu::BreakIterator::DONE || next >= kept.size())
        return std::nullopt;
    return out;
}

QString clean(QStringView text, Breaks breaks)
{
    // A long text (a prompt of many KB) is cleaned from a start of it, made longer until it
    // tells: what lies past the kept characters is neither copied nor segmented.
    for (qsizetype window = 4 * maxGraphemes; window < text.size(); window *= 8) {
        if (std::optional<QString> cleaned = cleanStart(text.first(window), breaks))
            return *std::move(cleaned);
    }
    return testing::cleanWhole(text, breaks);
}

namespace testing {

QString cleanWhole(QStringView text, Breaks breaks)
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

} // namespace testing

} // namespace purrlot::DisplayText
