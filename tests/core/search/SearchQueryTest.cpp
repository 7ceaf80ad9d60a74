/*
 * Checks how typed text becomes search terms, which entries those terms match, and when an entry
 * quotes a prompt as a snippet. The first test looks at the query by itself: its folded terms,
 * their UTF-8 bytes and its narrowing. The later tests build an entry through a small helper,
 * which supplies a provider and a fallback id, and hand queries to its matching and snippet
 * methods.
 */
#include "core/search/SearchQuery.h"

#include "core/search/SearchEntry.h"

#include <gtest/gtest.h>

using namespace purrlot;

// GoogleTest finds this by argument-dependent lookup, so it must stand in the namespace of
// QString, the global one, and not in the unnamed namespace below.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

SearchQuery query(const QString& text)
{
    return SearchQuery(text, SearchSourceFilter::all, SearchTimeRange::any, false);
}

SearchEntry entry(SearchEntry::Given init)
{
    init.session.edit().providerID = QStringLiteral("claude-code");
    if (init.session->id.isEmpty())
        init.session.edit().id = QStringLiteral("s");
    return SearchEntry::make(std::move(init));
}

} // namespace

TEST(SearchQuery, Terms)
{
    // Signs before a word are cut and later ones stay, so "--foo-bar" gives "foo-bar" while
    // "parser," keeps its comma. Repeated words stay too: "Café  CAFE" gives "cafe" twice.
    struct Row {
        QString text;
        QStringList terms;
    } rows[] = {
        {QStringLiteral(""), {}},
        {QStringLiteral("   \t\n "), {}},
        {QStringLiteral("!!! ... -- #"), {}},
        {QStringLiteral("#parser"), {QStringLiteral("parser")}},
        {QStringLiteral("parser,"), {QStringLiteral("parser,")}},
        {QStringLiteral("--foo-bar"), {QStringLiteral("foo-bar")}},
        {QStringLiteral("Café  CAFE"), {QStringLiteral("cafe"), QStringLiteral("cafe")}},
        {QStringLiteral("ＣＡＦＥ\u3000Straße"),
         {QStringLiteral("cafe"), QStringLiteral("strasse")}},
        {QStringLiteral("😀fix"), {QStringLiteral("fix")}},
        {QStringLiteral("a\u00A0b"), {QStringLiteral("a"), QStringLiteral("b")}},
    };
    for (const Row& row : rows) {
        const SearchQuery q = query(row.text);
        EXPECT_EQ(q.terms, row.terms) << row.text.toStdString();
        // Emptiness follows the terms, not the text: "!!! ... -- #" was typed, yet its query is
        // empty.
        EXPECT_EQ(q.isEmpty(), row.terms.isEmpty());
        // The loop below indexes termBytes by places in terms, so unequal lengths have to end the
        // test here.
        ASSERT_EQ(q.termBytes.size(), static_cast<std::size_t>(q.terms.size()));
        for (qsizetype i = 0; i < q.terms.size(); ++i) {
            const QByteArray utf8 = q.terms[i].toUtf8();
            EXPECT_EQ(q.termBytes[static_cast<std::size_t>(i)],
                      std::vector<std::uint8_t>(utf8.begin(), utf8.end()));
        }
    }

    const SearchQuery narrowed(QStringLiteral(" x "), SearchSourceFilter::all,
                               SearchTimeRange::week, true);
    EXPECT_EQ(narrowed.text, " x ");
    EXPECT_TRUE(narrowed.isNarrowed());
    EXPECT_TRUE(narrowed.includeHidden);
    EXPECT_FALSE(query(QStringLiteral("x")).isNarrowed());
}

TEST(SearchQuery, EveryTermMustStartAWordInSomeField)
{
    using S = std::optional<QString>;
    const SearchEntry e = entry({.folder = S("/src/purrlot"),
                                 .branch = S("main"),
                                 .firstPrompt = S("Fix the parser, then ship package.json")});
    // A word can start after a sign inside a longer one: "json" is found in "package.json", and so
    // is "package.js", which runs on through the dot. "ackage" fails because no word starts there.
    struct Row {
        const char* text;
        bool match;
    } rows[] = {
        {"", true},
        {"...", true},
        {"purr fix", true},   // folder and first prompt
        {"fix parser", true}, // two terms in one field
        {"parser fix", true}, // order does not matter
        {"parser,", true},
        {"then,", false}, // followed by a space, not a comma
        {"purr nothing", false},
        {"arser", false},
        {"package.js", true},
        {"json", true},
        {"ackage", false},
        {"#main", true},
        {"MAIN", true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(e.matches(query(QString::fromUtf8(row.text))), row.match) << row.text;
}

TEST(SearchQuery, PromptSnippetOnlyWhenTheMatchIsNotVisible)
{
    using S = std::optional<QString>;
    // Title from the first prompt.
    const SearchEntry e = entry({.firstPrompt = S("Tidy the build scripts"),
                                 .lastPrompt = S("Now also rename the\n\nrelease notes")});
    // The snippet cases rest on this title: "build" counts as visible because it stands in it. For
    // "tidy notes", "notes" is at character 28 once the line breaks have become one space, and the
    // excerpt starts at "also", character 4, with an ellipsis for the dropped "Now".
    ASSERT_EQ(*e.title, "Tidy the build scripts");
    EXPECT_EQ(e.snippet(query(QStringLiteral("release"))),
              S(QStringLiteral("“Now also rename the release notes”")));
    // The term shows in the title: no snippet for it.
    EXPECT_EQ(e.snippet(query(QStringLiteral("build"))), std::nullopt);
    // The first term is visible, the second gives the snippet.
    // The excerpt begins at a word about 20 characters before the match.
    EXPECT_EQ(e.snippet(query(QStringLiteral("tidy notes"))),
              S(QStringLiteral("“…also rename the release notes”")));
    EXPECT_EQ(e.snippet(query(QString())), std::nullopt);

    // A term that matches a name as well as a prompt is already visible.
    const SearchEntry named =
        entry({.ownName = S("Release work"), .lastPrompt = S("cut the release")});
    EXPECT_EQ(named.snippet(query(QStringLiteral("release"))), std::nullopt);

    // In both prompts, the first prompt is quoted.
    const SearchEntry both = entry({.realTitle = S("Title"),
                                    .firstPrompt = S("first about cats"),
                                    .lastPrompt = S("last about cats")});
    EXPECT_EQ(both.snippet(query(QStringLiteral("cats"))), S(QStringLiteral("“first about cats”")));
}
