/*
 * Folds text so that case, accents and character width no longer matter, and finds terms at the
 * starts of words in a text meant for display. The display text is cut into grapheme clusters, and
 * each is folded alone when a comparison first needs it, so a match found in folded bytes leads
 * back to positions in the unfolded text. Highlights, the yes-or-no test and the excerpt all rest
 * on that one matching step. They compare terms as given, so the caller must pass terms already
 * folded.
 */
#include "core/search/SearchMatcher.h"

#include "core/base/Graphemes.h"

#include <QByteArray>
#include <memory>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace purrlot::SearchMatcher {

namespace {

// The result borrows the caller's buffer, which must outlive it; `false` tells ICU that the text
// need not end in a zero.
icu::UnicodeString alias(QStringView text)
{
    // Read-only alias: no copy of the caller's text.
    return icu::UnicodeString(false, reinterpret_cast<const UChar*>(text.utf16()),
                              static_cast<int32_t>(text.size()));
}

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

bool isAscii(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

// Diacritics are the combining marks that sit on a letter without taking space of their
// own; spacing vowel signs of Indic scripts and enclosing marks stay.
bool isDiacriticMark(UChar32 c)
{
    return u_charType(c) == U_NON_SPACING_MARK && u_hasBinaryProperty(c, UCHAR_DIACRITIC);
}

// One display character: the UTF-16 stretch of a grapheme cluster.
struct Character {
    // Offsets in UTF-16 units, the end one past the last: an emoji stored as a surrogate pair at 3
    // is {3, 5}.
    qsizetype start;
    qsizetype end;
};

std::vector<Character> characters(QStringView text)
{
    std::vector<Character> out;
    if (text.isEmpty())
        return out;
    const icu::UnicodeString source = alias(text);
    icu::BreakIterator* it = graphemeBreaks(source);
    if (!it) {
        // Without break data, fall back to one character per scalar.
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate without its partner counts as a character of one unit, so the loop moves
            // on even in malformed text.
            const qsizetype n =
                (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                    ? 2
                    : 1;
            out.push_back({i, i + n});
            i += n;
        }
        return out;
    }
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next()) {
        out.push_back({start, end});
        start = end;
    }
    return out;
}

// An unpaired surrogate comes back as its own value.
char32_t firstScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && text[0].isHighSurrogate() && text[1].isLowSurrogate())
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

bool isWhite(char32_t scalar)
{
    return u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

// Matching in a display text: word starts found character by character, each character
// folded alone while a term is compared.
class DisplayText {
public:
    // Keeps only a view of the text, which must stay alive and unchanged as long as this object. A
    // cluster is a word character by its first scalar, so an "e" followed by a combining accent
    // counts as the letter.
    explicit DisplayText(QStringView text) : m_text(text), m_chars(characters(text))
    {
        m_word.reserve(m_chars.size());
        for (const Character& c : m_chars)
            m_word.push_back(isWordCharacter(firstScalar(chars(c))));
        m_folded.resize(m_chars.size());
        m_foldedDone.resize(m_chars.size(), false);
    }

    std::size_t count() const { return m_chars.size(); }
    const Character& at(std::size_t i) const { return m_chars[i]; }

    // In "foo-bar" the characters 0 and 4 start words.
    bool isWordStart(std::size_t i) const { return m_word[i] && (i == 0 || !m_word[i - 1]); }

    // The index one past the last character the term covers when it matches at i.
    std::optional<std::size_t> matchAt(std::size_t i, const QByteArray& term)
    {
        QByteArray run;
        std::size_t j = i;
        // Whole characters are added until the term's length is reached, so the last may reach
        // beyond the term. For "stras" in "Straße", four characters give "stra", then "ß" adds
        // "ss"; "strass" begins with the term and the result is i + 5. Where the text ends too
        // soon, the run stays shorter than the term and fails the test below.
        while (run.size() < term.size() && j < m_chars.size()) {
            run += folded(j);
            ++j;
        }
        if (!run.startsWith(term))
            return std::nullopt;
        return j;
    }

private:
    QStringView chars(const Character& c) const { return m_text.mid(c.start, c.end - c.start); }

    const QByteArray& folded(std::size_t i)
    {
        // Folded once and kept, because several terms and overlapping attempts ask for the same
        // character. The returned reference stays valid since the vector keeps its size after
        // construction.
        if (!m_foldedDone[i]) {
            m_folded[i] = fold(chars(m_chars[i])).toUtf8();
            m_foldedDone[i] = true;
        }
        return m_folded[i];
    }

    QStringView m_text;
    std::vector<Character> m_chars;
    std::vector<bool> m_word;
    std::vector<QByteArray> m_folded;
    std::vector<bool> m_foldedDone;
};

} // namespace

// Width goes first, then case, then accents: the full-width "É" written as "Ｅ" and a combining
// acute becomes "E", then "e", and loses its mark. Should ICU report a failure, only case is
// folded and accents stay.
QString fold(QStringView text)
{
    if (isAscii(text))
        return text.toString().toLower();

    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfkd = icu::Normalizer2::getNFKDInstance(status);
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();

    const icu::UnicodeString source = alias(text);
    // Width: full-width and half-width forms become their ordinary characters.
    icu::UnicodeString folded;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        i += U16_LENGTH(c);
        // Only wide and narrow forms are replaced; other compatibility characters, such as a
        // superscript two, are left as they are.
        const int type = u_getIntPropertyValue(c, UCHAR_DECOMPOSITION_TYPE);
        if (type == U_DT_WIDE || type == U_DT_NARROW) {
            icu::UnicodeString ordinary;
            if (nfkd->getDecomposition(c, ordinary)) {
                folded += ordinary;
                continue;
            }
        }
        folded.append(c);
    }
    // Case: full folding, so that "ß" and "SS" meet.
    folded.foldCase(U_FOLD_CASE_DEFAULT);
    // Accents: decompose, drop the marks, compose what is left.
    const icu::UnicodeString decomposed = nfd->normalize(folded, status);
    icu::UnicodeString bare;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        i += U16_LENGTH(c);
        if (!isDiacriticMark(c))
            bare.append(c);
    }
    // Composing again restores what decomposing split without need, such as Hangul syllables. ICU
    // calls do nothing once the status holds a failure, so the one check below covers both
    // normalizations.
    const icu::UnicodeString composed = nfc->normalize(bare, status);
    if (U_FAILURE(status))
        return text.toString().toCaseFolded();
    return toQString(composed);
}

// ASCII is answered without a Unicode lookup. The underscore is no word character, so "foo_bar"
// has two word starts, while "½" counts through its numeric type. Han characters are alphabetic,
// so an unbroken run of them has a single start, at its first character.
bool isWordCharacter(char32_t scalar)
{
    if (scalar < 0x80) {
        return (scalar >= '0' && scalar <= '9') || (scalar >= 'A' && scalar <= 'Z') ||
               (scalar >= 'a' && scalar <= 'z');
    }
    const auto c = static_cast<UChar32>(scalar);
    return u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
           u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

// Gives at most one range for each word start, in text order, as UTF-16 offsets into the text. A
// term containing a separator can run into the next word, so ranges may overlap: "a-b" and "b" in
// "a-b" give 0 to 3 and 2 to 3.
std::vector<Range> highlights(QStringView text, const QStringList& terms)
{
    std::vector<Range> out;
    if (terms.isEmpty() || text.isEmpty())
        return out;
    std::vector<QByteArray> termBytes;
    for (const QString& term : terms) {
        if (!term.isEmpty()) // an empty term would mark nothing
            termBytes.push_back(term.toUtf8());
    }
    DisplayText display(text);
    for (std::size_t i = 0; i < display.count(); ++i) {
        if (!display.isWordStart(i))
            continue;
        // Zero stands for no match, which is unambiguous because a term that is not empty covers
        // at least one character. With "re" and "read" at the same start, the longer one sets the
        // end.
        std::size_t best = 0;
        for (const QByteArray& term : termBytes) {
            const std::optional<std::size_t> end = display.matchAt(i, term);
            if (end && *end > best)
                best = *end;
        }
        if (best > 0)
            out.push_back({display.at(i).start, display.at(best - 1).end});
    }
    return out;
}

// Stops at the first match. An empty term matches as soon as the text has a word.
bool matchesDisplay(QStringView text, QStringView term)
{
    const QByteArray bytes = term.toUtf8();
    DisplayText display(text);
    for (std::size_t i = 0; i < display.count(); ++i) {
        if (display.isWordStart(i) && display.matchAt(i, bytes))
            return true;
    }
    return false;
}

std::optional<QString> snippet(QStringView text, QStringView term, int width)
{
    // Collapse every run of white space, line breaks included, into one space.
    QString collapsed;
    collapsed.reserve(text.size());
    bool pendingSpace = false;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2
                                                                                               : 1;
        const QStringView scalar = text.mid(i, n);
        i += n;
        if (isWhite(firstScalar(scalar))) {
            pendingSpace = true;
            continue;
        }
        // The space is written only once something follows it, so white space at either end
        // disappears.
        if (pendingSpace && !collapsed.isEmpty())
            collapsed += u' ';
        pendingSpace = false;
        collapsed += scalar;
    }

    const QByteArray bytes = term.toUtf8();
    DisplayText display(collapsed);
    // The count serves as "not found". From here on, positions refer to the collapsed text.
    std::size_t k = display.count();
    for (std::size_t i = 0; i < display.count(); ++i) {
        if (display.isWordStart(i) && display.matchAt(i, bytes)) {
            k = i;
            break;
        }
    }
    if (k == display.count())
        return std::nullopt;

    // Up to 20 characters lead in, then the start moves back to the beginning of the word it fell
    // into. For a match at 30 that is 10, or 7 if the word around 10 begins there.
    std::size_t first = k < 20 ? 0 : k - 20;
    auto isSpaceAt = [&](std::size_t i) {
        const Character& c = display.at(i);
        return isWhite(firstScalar(QStringView(collapsed).mid(c.start, c.end - c.start)));
    };
    while (first > 0 && !isSpaceAt(first - 1))
        --first;
    // The width counts characters from the excerpt's start, without quotes and ellipses; a
    // negative one counts as zero.
    const std::size_t end =
        std::min(display.count(), first + static_cast<std::size_t>(std::max(width, 0)));

    QStringView excerpt;
    // An empty stretch must skip this, since `end - 1` would wrap around at zero.
    if (end > first) {
        const qsizetype from = display.at(first).start;
        excerpt = QStringView(collapsed).mid(from, display.at(end - 1).end - from);
    }
    while (!excerpt.isEmpty() && (excerpt.front() == u' ' || excerpt.front() == u'\t'))
        excerpt = excerpt.mid(1);
    // The cut may fall just after a space: "foo bar" at width 4 gives "foo ", shown as “foo…”.
    while (!excerpt.isEmpty() && (excerpt.back() == u' ' || excerpt.back() == u'\t'))
        excerpt.chop(1);

    QString out = QStringLiteral("“");
    if (first > 0)
        out += QStringLiteral("…");
    out += excerpt;
    if (end < display.count())
        out += QStringLiteral("…");
    out += QStringLiteral("”");
    return out;
}

} // namespace purrlot::SearchMatcher
