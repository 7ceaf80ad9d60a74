/*
 * Checks the text matching behind the search: folding text to a comparable form, finding where
 * words start, testing a term as a prefix at those starts, and turning matches into highlight
 * ranges and quoted excerpts. Prefix tests work on the UTF-8 bytes of folded text, while
 * highlights are positions in the text as it was given, so the expected numbers of the two kinds
 * are counted differently. The tests call stateless helpers and can run in any order.
 */
#include "core/search/SearchMatcher.h"

#include "core/search/FoldedText.h"

#include <QString>
#include <gtest/gtest.h>

using namespace purrlot;

// gtest finds this by argument-dependent lookup, so it has to stand in QString's own namespace;
// inside the anonymous namespace below, failures would not print the text as a readable string.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

QString u8(const char* text)
{
    return QString::fromUtf8(text);
}

std::vector<std::uint8_t> termBytes(const char* folded)
{
    const QByteArray bytes = QByteArray(folded);
    return {bytes.begin(), bytes.end()};
}

bool matches(const char* text, const char* term)
{
    // Only the text is folded here. The term is compared byte for byte, so callers must pass it
    // already folded, as "brul" and "strass" are.
    return FoldedText(u8(text)).hasPrefix(termBytes(term));
}

} // namespace

TEST(SearchMatcher, FoldsCaseAccentsAndWidthToOneText)
{
    // Folding can change the length: ß becomes two letters, and a base letter with a combining
    // mark becomes one. Kana lose their voiced marks as well, so ガイド and its half-width spelling
    // both give カイト.
    struct Row {
        const char* text;
        const char* folded;
    } rows[] = {
        {"Café", "cafe"},         {"CAFE", "cafe"},
        {"ＣＡＦＥ", "cafe"},                          // full-width capitals
        {"Cafe\xCC\x81", "cafe"},                      // e followed by a combining acute
        {"Straße", "strasse"},                         // full case folding, not simple
        {"ÅNGSTRÖM", "angstrom"}, {"ｶﾞｲﾄﾞ", "カイト"}, // half-width katakana with voiced marks
        {"ガイド", "カイト"},     {"Ωmega", "ωmega"},
        {"ﬁle", "file"},          {"plain ascii 42", "plain ascii 42"},
        {"日本語", "日本語"},     {"😀 Smile", "😀 smile"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SearchMatcher::fold(u8(row.text)), u8(row.folded)) << row.text;
}

TEST(SearchMatcher, AnyFormOfAWordMatchesEveryForm)
{
    const char* forms[] = {"Café", "CAFE", "ＣＡＦＥ"};
    for (const char* text : forms) {
        const FoldedText folded(u8(text));
        for (const char* query : forms) {
            // The query is folded and encoded as UTF-8 first, since hasPrefix compares with the
            // folded bytes of the text.
            const QByteArray term = SearchMatcher::fold(u8(query)).toUtf8();
            EXPECT_TRUE(folded.hasPrefix({reinterpret_cast<const std::uint8_t*>(term.data()),
                                          static_cast<std::size_t>(term.size())}))
                << query << " in " << text;
        }
    }
}

TEST(SearchMatcher, WordCharacters)
{
    struct Row {
        char32_t scalar;
        bool word;
    } rows[] = {
        {U'a', true},     {U'Z', true},   {U'7', true},    {U'_', false},
        {U'-', false},    {U' ', false},  {U'.', false},   {U'é', true},
        {U'ж', true},     {U'日', true},  {0x0663, true},  // Arabic-Indic digit three
        {U'Ⅻ', true},     {0x00BD, true},                  // vulgar fraction one half: numeric
        {0x1F600, false}, {U'€', false},  {0x3000, false}, // ideographic space
    };
    for (const Row& row : rows) {
        EXPECT_EQ(SearchMatcher::isWordCharacter(row.scalar), row.word)
            << std::hex << static_cast<unsigned>(row.scalar);
    }
}

TEST(SearchMatcher, WordStartsAreByteOffsetsOfTheFoldedText)
{
    // Offsets count UTF-8 bytes after folding. The emoji takes four bytes, so abc starts at 4. Two
    // Arabic digits take two bytes each and the space one, so x starts at 5. Full-width letters
    // fold to one byte each, so the third letter starts at 3.
    struct Row {
        const char* text;
        std::vector<std::int32_t> starts;
    } rows[] = {
        {"foo bar", {0, 4}}, {"--abc", {2}},      {"  ..!?  ", {}}, {"", {}},
        {"😀abc", {4}}, // an emoji is not a word character
        {"foo_bar", {0, 4}}, {"foobar", {0}},     {"a.b", {0, 2}},  {"é-é", {0, 2}},
        {"٣٤ x", {0, 5}},    {"ＡＢ ｃ", {0, 3}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(FoldedText(u8(row.text)).starts, row.starts) << row.text;

    const FoldedText folded(u8("Grüße"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(folded.bytes.data()),
                         static_cast<qsizetype>(folded.bytes.size())),
              QByteArray("grusse"));
}

TEST(SearchMatcher, WordPrefixTest)
{
    // A term must begin at a word start but may run on past the end of that word: "package.js"
    // matches "package.json" from offset 0, across the dot. An empty term matches even a text that
    // has no word start.
    struct Row {
        const char* text;
        const char* term;
        bool match;
    } rows[] = {
        {"foo_bar", "bar", true},
        {"foobar", "bar", false},
        {"foobar", "foo", true},
        {"package.json", "package.js", true},
        {"package.json", "json", true},
        {"package.json", "ackage", false},
        {"package.json", "package.json!", false}, // longer than the text
        {"  ..!?  ", "a", false},
        {"  ..!?  ", "", true},
        {"anything", "", true},
        {"😀abc", "abc", true},
        {"Fix the parser, then ship", "parser,", true},
        {"Fix the parser then ship", "parser,", false},
        {"Crème brûlée", "brul", true},
        {"Straße", "strass", true},
        {"東京 タワー", "タワ", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(matches(row.text, row.term), row.match) << row.text << " / " << row.term;
}

TEST(SearchMatcher, Highlights)
{
    using R = SearchMatcher::Range;
    // Ranges are half open and count UTF-16 units of the unfolded text: the emoji is a surrogate
    // pair, so Smile spans 2 to 7. Terms that match at the same start give one range, the longest,
    // whatever their order.
    struct Row {
        const char* text;
        QStringList terms;
        std::vector<R> ranges;
    } rows[] = {
        {"Category list", {"cat", "category"}, {{0, 8}}},
        {"Category list", {"category", "cat"}, {{0, 8}}},
        {"cat-category", {"cat", "category"}, {{0, 3}, {4, 12}}},
        {"Café au lait", {"cafe"}, {{0, 4}}},
        {"Cafe\xCC\x81 au lait", {"cafe", "l"}, {{0, 5}, {9, 10}}}, // the mark stays in range
        {"concatenate", {"cat"}, {}},
        {"", {"a"}, {}},
        {"title", {}, {}},
        {"package.json tool", {"package.js"}, {{0, 10}}},
        {"😀Smile", {"smile"}, {{2, 7}}},
        {"a tale", {"", "t"}, {{2, 3}}}, // an empty term marks nothing
    };
    for (const Row& row : rows)
        EXPECT_EQ(SearchMatcher::highlights(u8(row.text), row.terms), row.ranges) << row.text;
}

TEST(SearchMatcher, Snippets)
{
    // Line breaks collapse to one space; an early match starts at the beginning.
    EXPECT_EQ(SearchMatcher::snippet(u8("Refactor\n\nthe parser\r\nnow"), u"parser", 60),
              u8("“Refactor the parser now”"));
    // The term only inside words: nothing.
    EXPECT_EQ(SearchMatcher::snippet(u8("concatenate strings"), u"cat", 60), std::nullopt);
    EXPECT_EQ(SearchMatcher::snippet(u8(""), u"cat", 60), std::nullopt);

    // A match far in: the excerpt starts at a word boundary about 20 characters before it.
    QString text;
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("word "); // 100 characters
    text += QStringLiteral("needle ");
    for (int i = 0; i < 20; ++i)
        text += QStringLiteral("tail ");
    // The needle stands at 100, so the excerpt starts at 80, which is already a word boundary.
    // Four "word " make 20 characters, "needle " 7, six "tail " 30 and "tai" 3: exactly 60. The
    // ellipses and quotation marks are not counted in the limit.
    const auto cut = SearchMatcher::snippet(text, u"needle", 60);
    ASSERT_TRUE(cut);
    EXPECT_EQ(*cut, u8("“…word word word word needle tail tail tail tail tail tail tai…”"));

    // An empty term matches at the first word start.
    EXPECT_EQ(SearchMatcher::snippet(u8("-- go on"), u"", 60), u8("“-- go on”"));
    EXPECT_TRUE(SearchMatcher::matchesDisplay(u8("x"), u""));
    // Unlike hasPrefix, which accepts an empty term on any text, this needs at least one word
    // start, and "..." has none.
    EXPECT_FALSE(SearchMatcher::matchesDisplay(u8("..."), u""));

    // Accents and case in the text do not stop the match; the text is shown as it stands.
    EXPECT_EQ(SearchMatcher::snippet(u8("Déjà VU"), u"deja", 60), u8("“Déjà VU”"));
}
