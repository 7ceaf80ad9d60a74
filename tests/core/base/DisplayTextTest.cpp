/*
 * Checks the cleaning of untrusted text for display: which characters go, which become breaks, and
 * how much is kept. Tables of fixed inputs pin down the rules and the bounds, and a sweep over
 * single characters looks for controls that slip through. Randomised tests then compare the
 * quicker ways of cleaning with slower ones that must agree: plain ASCII with the boundary finder,
 * and reading from the start with cleaning the whole text.
 */
#include "core/base/DisplayText.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>
#include <random>

using namespace purrlot;

namespace {

// The finder starts at 0 and answers -1 past the end, so each positive boundary closes one
// character and an empty text counts 0.
int graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Looks at single UTF-16 units, which is enough because every listed character fits in one and
// surrogates lie outside the ranges. Tab and line feed count as controls here, so a caller that
// allows them must take them out first.
bool hasControlOrBidi(const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || u == 0x061C || u == 0x200E || u == 0x200F ||
            (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 ||
            u == 0x2029)
            return true;
    }
    return false;
}

// Four emoji held together by U+200D: 11 UTF-16 units but one user-perceived character. The joiner
// is invisible, yet dropping it would break the family into four.
const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466");
const QString kiss = QStringLiteral(
    "\U0001F469\U0001F3FB\u200D\u2764\uFE0F\u200D\U0001F48B\u200D\U0001F468\U0001F3FC");
const QString england =
    QStringLiteral("\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F");

} // namespace

TEST(DisplayText, DropsControlsAndBidiMarksAndKeepsEveryScript)
{
    const QString nul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    // Breaks and tabs turn into one space each, and CR LF counts as one break, while other
    // controls vanish with nothing in their place. U+0085 is in the C1 range but still acts as a
    // break. Of an escape sequence only the ESC goes, so the harmless printable rest stays as
    // text.
    const struct {
        const char* name;
        QString text;
        QString expected;
    } rows[] = {
        {"right-to-left override", QStringLiteral("abc\u202Etxt.exe"),
         QStringLiteral("abctxt.exe")},
        {"every bidi control",
         QStringLiteral(
             "\u200Ea\u200Fb\u202Ac\u202Bd\u202Ce\u202Df\u2066g\u2067h\u2068i\u2069j\u061Ck"),
         QStringLiteral("abcdefghijk")},
        {"NUL", nul, QStringLiteral("ab")},
        {"ESC sequence and BEL", QStringLiteral("\x1B[2J\x1B]0;owned\x07title"),
         QStringLiteral("[2J]0;ownedtitle")},
        {"C0, DEL and C1", QStringLiteral("a\x01\x7F\u0080\u009B\u009Fb"), QStringLiteral("ab")},
        {"line breaks",
         QStringLiteral("one\ntwo\r\nthree\rfour\vfive\fsix\u0085seven\u2028eight\u2029nine"),
         QStringLiteral("one two three four five six seven eight nine")},
        {"tab", QStringLiteral("a\tb"), QStringLiteral("a b")},
        {"emoji sequences", family + kiss + england + QStringLiteral("\U0001F1EF\U0001F1F5"),
         family + kiss + england + QStringLiteral("\U0001F1EF\U0001F1F5")},
        {"CJK", QStringLiteral("漢字のテスト 한국어"), QStringLiteral("漢字のテスト 한국어")},
        {"decomposed Vietnamese", QStringLiteral("Vie\u0323\u0302t"),
         QStringLiteral("Vie\u0323\u0302t")},
        {"Devanagari conjunct", QStringLiteral("क्षत्रिय"), QStringLiteral("क्षत्रिय")},
        {"Arabic and Hebrew", QStringLiteral("مرحبا שלום"), QStringLiteral("مرحبا שלום")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DisplayText::clean(row.text), row.expected);
    }
}

TEST(DisplayText, APromptKeepsItsLinesAsLineFeeds)
{
    // CR LF and U+2028 each become one line feed, and the tab stays a tab instead of turning into
    // a space.
    EXPECT_EQ(DisplayText::clean(QStringLiteral("one\r\ntwo\u2028three\x1B[0m\u202E\tfour"),
                                 DisplayText::Breaks::toLineFeed),
              QStringLiteral("one\ntwo\nthree[0m\tfour"));
}

TEST(DisplayText, LongTextsAndMarkFloodsAreBounded)
{
    // Expected values are built from the class's own limits, so they follow if a limit changes, as
    // long as maxGraphemes stays at 400 or below: two rows repeat their piece only 400 times.
    // Marks over the limit are dropped without ending the text, which is why the x after 5,000
    // marks survives.
    const struct {
        const char* name;
        QString text;
        QString expected;
    } rows[] = {
        {"100,000 characters", QString(100000, u'x'), QString(DisplayText::maxGraphemes, u'x')},
        {"5,000 combining marks on one letter", u'e' + QString(5000, QChar(0x0301)) + u'x',
         u'e' + QString(DisplayText::maxMarksPerGrapheme, QChar(0x0301)) + u'x'},
        {"5,000 marks after every one of many letters",
         QString(u'e' + QString(5000, QChar(0x0336))).repeated(400),
         QString(u'e' + QString(DisplayText::maxMarksPerGrapheme, QChar(0x0336)))
             .repeated(DisplayText::maxGraphemes)},
        {"emoji sequences cut whole", family.repeated(400),
         family.repeated(DisplayText::maxGraphemes)},
        {"controls do not count",
         QString(QStringLiteral("\u202E\x1B")).repeated(1000) + QStringLiteral("title"),
         QStringLiteral("title")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString cleaned = DisplayText::clean(row.text);
        EXPECT_EQ(cleaned, row.expected);
        // Counts again with Qt's finder, independently of how the cleaner counted.
        EXPECT_LE(graphemes(cleaned), DisplayText::maxGraphemes);
    }

    // A chain of joiners is one user-perceived character of any length; it is cut to a bound,
    // never inside a surrogate pair.
    const QString chain =
        QStringLiteral("\U0001F469") + QString(QStringLiteral("\u200D\U0001F469")).repeated(5000);
    // The chain is 2 + 5000 × 3 = 15002 units long and still one character, so the limit on
    // characters alone would let it all through.
    const QString cut = DisplayText::clean(chain);
    EXPECT_LE(cut.size(), DisplayText::maxUnitsPerGrapheme);
    // A high surrogate at the end would be the first half of an emoji whose second half was cut
    // off.
    EXPECT_FALSE(cut.back().isHighSurrogate());
    EXPECT_TRUE(cut.startsWith(QStringLiteral("\U0001F469\u200D\U0001F469")));
}

TEST(DisplayText, NothingHostileSurvivesAnyCharacter)
{
    // The sweep must reach past U+2069, the highest character hasControlOrBidi looks for; a
    // control added there above U+20FF needs a higher end.
    for (char16_t c = 0; c < 0x2100; ++c) {
        const QString text = QStringLiteral("a") + QChar(c) + QStringLiteral("b");
        EXPECT_FALSE(hasControlOrBidi(DisplayText::clean(text))) << int(c);
        // This mode keeps line feeds and tabs on purpose, so they are removed before the check.
        EXPECT_FALSE(hasControlOrBidi(
            DisplayText::clean(text, DisplayText::Breaks::toLineFeed).remove(u'\n').remove(u'\t')))
            << int(c);
    }
}

TEST(DisplayText, PlainAsciiIsCutAsTheGraphemeFinderCutsIt)
{
    // A letter that is not ASCII sends the text down the boundary finder's road; without it,
    // the same characters must come out the same.
    std::mt19937 random(3);
    // Printable characters from both ends of the ASCII range, mixed with tabs, breaks and
    // controls, so CR LF pairs and dropped characters turn up by chance.
    const QString alphabet = QStringLiteral(" ~azAZ09\t\r\n\x01\x7F\"\\");
    for (int round = 0; round < 400; ++round) {
        QString text;
        // Lengths run from 0 to 319, the empty text included. The fixed seed repeats the same
        // texts on every run.
        for (int n = int(random() % 320); n > 0; --n)
            text += alphabet[qsizetype(random() % std::size_t(alphabet.size()))];
        for (const auto breaks : {DisplayText::Breaks::toSpace, DisplayText::Breaks::toLineFeed}) {
            const QString plain = DisplayText::clean(text, breaks);
            const QString viaFinder = DisplayText::clean(text + u'é', breaks);
            // The added é shows in the result only if there is room for it. Cleaned ASCII has one
            // character per unit, CR LF having become one break, so size can be compared with the
            // limit; at the limit the é is cut off and both results must be equal.
            if (plain.size() < DisplayText::maxGraphemes)
                ASSERT_EQ(plain + u'é', viaFinder) << text.toStdString();
            else
                ASSERT_EQ(plain, viaFinder) << text.toStdString();
        }
    }
}

TEST(DisplayText, ALongTextIsCleanedFromItsStartAsFromTheWhole)
{
    // Pieces that make the end of the kept characters hard to tell: marks and joiners that
    // extend a character, flags that pair up, CR LF across the places a start may end, and
    // controls that shrink the kept text.
    const QStringList pieces = {
        QStringLiteral("a"),
        QStringLiteral("word "),
        QStringLiteral("\r\n"),
        QStringLiteral("\r"),
        QStringLiteral("\n"),
        QStringLiteral("\t"),
        QStringLiteral("\x01\x02"),
        QStringLiteral("\u202E"),
        QStringLiteral("e\u0301"),
        QStringLiteral("\u0301"),
        QStringLiteral("\u0915\u094D\u0937"),
        QStringLiteral("\u200D"),
        QStringLiteral("\U0001F1E9\U0001F1EA"),
        QStringLiteral("\U0001F1E9"),
        family,
        kiss,
        england,
        QString(QChar(0xD800)),
        QStringLiteral("é"),
        QStringLiteral("\u3042"),
    };
    std::mt19937 random(11);
    for (int round = 0; round < 300; ++round) {
        QString text;
        // At least 1100 units and up to 21099 before the last piece, which may run over, so texts
        // of quite different lengths are covered.
        const int length = 1100 + int(random() % 20000);
        // Mostly one kind of piece with a few others, so that long plain runs and long
        // floods of marks both occur.
        const QString& main = pieces[qsizetype(random() % std::size_t(pieces.size()))];
        while (text.size() < length) {
            text +=
                random() % 4 == 0 ? pieces[qsizetype(random() % std::size_t(pieces.size()))] : main;
        }
        // cleanWhole is the reference: stopping early must never change the result, whichever way
        // breaks are written.
        for (const auto breaks : {DisplayText::Breaks::toSpace, DisplayText::Breaks::toLineFeed})
            ASSERT_EQ(DisplayText::clean(text, breaks),
                      DisplayText::testing::cleanWhole(text, breaks))
                << round;
    }
    // CR LF split by each place a start may end.
    for (const qsizetype at : {1200, 9600, 76800}) {
        // The CR lands at index at - 1 and the LF at index at, so a start of exactly that many
        // units ends between them. Taken apart, they could come out as two line feeds. The 90000
        // letters after them keep the text longer than the largest of the three places.
        QString text(at - 1, u'x');
        text += QStringLiteral("\r\n") + QString(90000, u'y');
        // Replaces a letter, so the CR LF stays where it was, and makes the text non-ASCII, so it
        // takes the boundary finder's road.
        text[0] = u'\u00E9';
        ASSERT_EQ(DisplayText::clean(text, DisplayText::Breaks::toLineFeed),
                  DisplayText::testing::cleanWhole(text, DisplayText::Breaks::toLineFeed));
    }
}
