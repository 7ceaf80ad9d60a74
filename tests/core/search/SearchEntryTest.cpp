/*
 * Checks how a SearchEntry turns loosely given texts into a title, cleaned fields and a searchable
 * haystack. Apart from the test of packed fields, which builds haystacks directly, the tests fill
 * a Given, hand it to SearchEntry::make and compare the accessors, the haystack or equality with
 * what is expected. The later ones make the same entry in two ways, from a shared or a copied
 * session, or from packed or plain prompts, and require that only the memory held differs.
 */
#include "core/search/SearchEntry.h"

#include "core/search/SearchQuery.h"
#include "support/SessionBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <array>
#include <vector>

using namespace purrlot;
using namespace Qt::StringLiterals;

// gtest finds this by argument-dependent lookup, so it has to stand in the global namespace beside
// QString. Moved into the unnamed namespace below it would no longer be found, and a failed
// comparison would print the string as a container of characters.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The title is assigned even when absent, so whatever title test::session gives is dropped and a
// row without one really has none. The date 5000 is what startedAt falls back to in a later test.
Session session(const char* id, std::optional<QString> title = std::nullopt)
{
    Session s = test::session(id, SessionStatus::idle, Date{5000});
    s.title = std::move(title);
    return s;
}

// Nothing is folded here: the terms must be written as folding leaves them, in lower case and
// without accents ("cafe", not "Café"), or they match nothing.
std::vector<std::uint8_t> bytes(const char* folded)
{
    const QByteArray b(folded);
    return {b.begin(), b.end()};
}

} // namespace

// The rows fix the order of precedence: own name, real title, project name, first line of the
// first prompt, folder name, the session's own title, and last the id. A row proves its rank by
// also giving a text of lower rank, so keep those extra texts when changing one.
TEST(SearchEntry, TitleTakesTheFirstTextThatApplies)
{
    using S = std::optional<QString>;
    const S none;
    // The initialisers have to follow the order in which Given declares its members. The two
    // prompt rows differ on purpose: empty lines are passed over, so "\n\n  Fix it\t\nmore" gives
    // "Fix it", while a line of spaces before the text gives up on the prompt, so "   \nx" yields
    // the folder's name and not "x". An own name keeps its outer spaces, but one of spaces alone
    // counts as missing.
    struct Row {
        const char* name;
        SearchEntry::Given init;
        const char* title;
    } rows[] = {
        {"own name wins, spaces kept",
         {.session = session("s1", S("Session")),
          .ownName = S("  Mine  "),
          .projectName = S("Proj"),
          .realTitle = S("Real")},
         "  Mine  "},
        {"real title",
         {.session = session("s1"), .projectName = S("Proj"), .realTitle = S("Real")},
         "Real"},
        {"project name",
         {.session = session("s1"), .projectName = S("Proj"), .firstPrompt = S("hello")},
         "Proj"},
        {"first line of the first prompt",
         {.session = session("s1"),
          .folder = S("/w/app"),
          .firstPrompt = S("\n\n  Fix it\t\nmore")},
         "Fix it"},
        {"first prompt of blank lines falls through to the folder",
         {.session = session("s1"), .folder = S("/w/app"), .firstPrompt = S("   \nx")},
         "app"},
        {"folder name with a trailing slash",
         {.session = session("s1", S("Derived")),
          .ownName = S("  "),
          .realTitle = S("\n"),
          .folder = S("/work/purrlot/")},
         "purrlot"},
        {"session title", {.session = session("s1", S("Derived"))}, "Derived"},
        {"blank session title gives the id", {.session = session("s1", S(" \t"))}, "s1"},
        {"nothing but the id", {.session = session("abc")}, "abc"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(SearchEntry::make(row.init).title, QString::fromUtf8(row.title)) << row.name;
}

TEST(SearchEntry, ATitleMadeOfAPromptOrAFolderTakesAByteACharacter)
{
    // Every past session of a long history holds such a title of its own.
    const QString longLine = QString(70, u'w') + u" and more"_s;
    // The long line has 70 + 9 = 79 characters and its title 60: 59 of them and the ellipsis that
    // marks the cut.
    const struct {
        const char* name;
        SearchEntry::Given init;
        QString title;
    } rows[] = {
        {"a long prompt's opening, cut",
         {.session = session("s1"), .firstPrompt = longLine},
         QString(59, u'w') + QChar(0x2026)},
        {"the first line of a prompt",
         {.session = session("s1"), .firstPrompt = u"Fix the café\nthen the rest"_s},
         u"Fix the café"_s},
        {"a folder's name",
         {.session = session("s1"), .folder = u"/home/u/src/purrlot-web"_s},
         u"purrlot-web"_s},
    };
    for (const auto& row : rows) {
        const SearchEntry e = SearchEntry::make(row.init);
        EXPECT_EQ(e.title, row.title) << row.name;
        // UTF-16 takes two bytes a character, so staying strictly below that shows a narrower form
        // is held. The cut title has 60 characters and must hold fewer than 120 bytes, although
        // its ellipsis, U+2026, lies beyond Latin-1.
        EXPECT_LT(e.title.heldBytes(), 2 * std::size_t(row.title.size())) << row.name;
    }
}

TEST(SearchEntry, BlankTextsBranchesAndIdsBecomeAbsent)
{
    using S = std::optional<QString>;
    // Blank is meant in the Unicode sense: the ideographic space U+3000 and the line separator
    // U+2028 count as white space too. "HEAD" is recognised with white space around it. The two
    // ids are not blank but of a form that is not accepted: one lacks the "local_" beginning, the
    // other is a UUID in capitals.
    const SearchEntry e = SearchEntry::make({
        .session = session("s1"),
        .ownName = S(" \u3000\n"),
        .projectName = S(""),
        .realTitle = S(" Real "),
        .folder = S("\t"),
        .branch = S(" HEAD\t"),
        .firstPrompt = S("\u2028"),
        .lastPrompt = S("last"),
        .claudeAppID = S("remote_1"),
        .t3ThreadID = S("0F8FAD5B-D9CB-469F-A165-70867728950E"),
    });
    EXPECT_EQ(e.id, "claude-code:s1");
    EXPECT_EQ(e.ownName(), std::nullopt);
    EXPECT_EQ(e.projectName(), std::nullopt);
    // White space only decides whether a text is there at all; a text that is kept keeps its own.
    EXPECT_EQ(e.realTitle(), S(" Real "));
    EXPECT_EQ(e.folder(), std::nullopt);
    EXPECT_EQ(e.folderName(), std::nullopt);
    EXPECT_EQ(e.branch(), std::nullopt);
    EXPECT_EQ(e.firstPrompt(), std::nullopt);
    EXPECT_EQ(e.lastPrompt(), S("last"));
    EXPECT_EQ(e.claudeAppID(), std::nullopt);
    EXPECT_EQ(e.t3ThreadID(), std::nullopt);
    // No start was given, so the date of the session itself is read instead.
    EXPECT_EQ(e.startedAt(), Date{5000});
    EXPECT_FALSE(e.showsStart);

    // The near misses of the entry above, which must be kept: "head" in lower case is an ordinary
    // branch name, the app id begins with "local_", and the UUID is in lower case. The start that
    // is given wins over the session's 5000.
    const SearchEntry kept = SearchEntry::make({
        .session = session("s2"),
        .branch = S("head"),
        .claudeAppID = S("local_abc"),
        .startedAt = Date{42},
        .t3ThreadID = S("0f8fad5b-d9cb-469f-a165-70867728950e"),
    });
    EXPECT_EQ(kept.branch(), S("head"));
    EXPECT_EQ(kept.claudeAppID(), S("local_abc"));
    EXPECT_EQ(kept.t3ThreadID(), S("0f8fad5b-d9cb-469f-a165-70867728950e"));
    EXPECT_EQ(kept.startedAt(), Date{42});
}

TEST(SearchEntry, HaystackHoldsTheEightFieldsNotTheDisplayTitle)
{
    using S = std::optional<QString>;
    const SearchEntry e = SearchEntry::make({
        .session = session("s1", S("Session title")),
        .projectName = S("Website"),
        .folder = S("/Users/me/café-app/"),
        .branch = S("feature/parser"),
        .firstPrompt = S("Refactor the lexer"),
    });
    // The display title came from the project name; the session's own title is not searched.
    EXPECT_EQ(*e.title, "Website");
    // "session" begins the session's own title, so a match here would mean that title had slipped
    // into the haystack.
    EXPECT_EQ(e.fields(bytes("session")), std::vector<SearchField>{});
    EXPECT_EQ(e.fields(bytes("web")), std::vector<SearchField>{SearchField::projectName});
    // One folder fills two fields, its last part and its whole path. The accent is folded away,
    // and in the path the word begins after a slash, so both match.
    EXPECT_EQ(e.fields(bytes("cafe")),
              (std::vector<SearchField>{SearchField::folderName, SearchField::folderPath}));
    EXPECT_EQ(e.fields(bytes("parser")), std::vector<SearchField>{SearchField::branch});
    EXPECT_EQ(e.fields(bytes("lex")), std::vector<SearchField>{SearchField::firstPrompt});
    // An empty term matches the fields that hold a text and no others, listed in the order of the
    // fields, which makes it a way to see which are present.
    EXPECT_EQ(e.fields({}),
              (std::vector<SearchField>{SearchField::projectName, SearchField::folderName,
                                        SearchField::folderPath, SearchField::branch,
                                        SearchField::firstPrompt}));
    EXPECT_FALSE(e.haystack.has(SearchField::ownName));
    EXPECT_FALSE(e.haystack.has(SearchField::title));
    EXPECT_FALSE(e.haystack.has(SearchField::lastPrompt));
    // The path keeps its trailing slash while the name loses it.
    EXPECT_EQ(e.haystack.field(SearchField::folderPath), FoldedText(u"/Users/me/café-app/"));
    EXPECT_EQ(e.haystack.field(SearchField::folderName), FoldedText(u"café-app"));
}

// An entry may point at the summary's record only if it would read the same texts from it. The
// cases change one thing at a time and check when the record is shared, and that a shared entry
// and a copied one can't be told apart by their contents.
TEST(SearchEntry, AnEntryOfASummaryReadsItWhereItHoldsTheTextsAsGiven)
{
    using S = std::optional<QString>;
    const QString thread = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    struct Case {
        const char* name;
        std::function<void(HistoricSession&)> change;
        // False where cleaning drops a text that the summary still holds. A prompt of blanks must
        // read as absent, for instance, so the summary can't stand in for the entry and a record
        // of its own is needed.
        bool sharesSummary;
        S firstPrompt; // as the entry reads it
        S branch;
        S realTitle;
    } cases[] = {
        {"every text as given", [](HistoricSession&) {}, true, S("fix it"), S("main"), S("Title")},
        {"a derived title is no real one",
         [](HistoricSession& h) {
             h.session.titleIsDerived = true;
             h.titleIsReal = false;
         },
         true, S("fix it"), S("main"), std::nullopt},
        {"a blank prompt", [](HistoricSession& h) { h.firstPrompt = QStringLiteral(" \n "); },
         false, std::nullopt, S("main"), S("Title")},
        {"a detached HEAD", [](HistoricSession& h) { h.session.branch = QStringLiteral("HEAD"); },
         false, S("fix it"), std::nullopt, S("Title")},
        {"a blank title", [](HistoricSession& h) { h.session.title = QStringLiteral("  "); },
         false, S("fix it"), S("main"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HistoricSession made{.session = session("a", S("Title"))};
        made.session.branch = QStringLiteral("main");
        made.firstPrompt = QStringLiteral("fix it");
        made.lastPrompt = QStringLiteral("and test it");
        made.folder = QStringLiteral("/w/app");
        made.entrypoint = QStringLiteral("cli");
        made.transcript = QStringLiteral("/h/.claude/projects/w-app/a.jsonl");
        made.claudeAppID = QStringLiteral("local_abc");
        made.t3ThreadID = thread;
        made.startedAt = Date{4000};
        // The change has to come before the move below: from then on the summary is const and held
        // by shared pointer.
        c.change(made);
        const auto summary = std::make_shared<const HistoricSession>(std::move(made));
        // As the index gives an entry its summary's texts, shared and copied.
        const auto given = [&](GivenSession held) {
            return SearchEntry::make({
                .session = std::move(held),
                .realTitle = summary->titleIsReal ? summary->session.title : std::nullopt,
                .folder = summary->folder,
                .branch = summary->session.branch,
                .firstPrompt = summary->firstPrompt,
                .lastPrompt = summary->lastPrompt,
                .claudeAppID = summary->claudeAppID,
                .startedAt = summary->startedAt,
                .entrypoint = summary->entrypoint,
                .transcript = summary->transcript,
                .t3ThreadID = summary->t3ThreadID,
            });
        };
        // The two calls differ only in what becomes a GivenSession: a handle on the whole summary,
        // or a bare session with no way back to it.
        const SearchEntry shared = given(SharedSession(summary));
        const SearchEntry copied = given(summary->session);
        // Compares addresses, not contents: sharing means the very same object, whereas an equal
        // copy would pass a comparison by value.
        EXPECT_EQ(&shared.session.record() == summary.get(), c.sharesSummary);
        EXPECT_NE(&copied.session.record(), summary.get());
        EXPECT_EQ(shared, copied);
        for (const SearchEntry* e : {&shared, &copied}) {
            EXPECT_EQ(e->id, QStringLiteral("claude-code:a"));
            EXPECT_EQ(e->firstPrompt(), c.firstPrompt);
            EXPECT_EQ(e->branch(), c.branch);
            EXPECT_EQ(e->realTitle(), c.realTitle);
            EXPECT_EQ(e->ownName(), std::nullopt);
            EXPECT_EQ(e->projectName(), std::nullopt);
            EXPECT_EQ(e->lastPrompt(), S("and test it"));
            EXPECT_EQ(e->folder(), S("/w/app"));
            EXPECT_EQ(e->entrypoint(), S("cli"));
            EXPECT_EQ(e->transcript(), S("/h/.claude/projects/w-app/a.jsonl"));
            EXPECT_EQ(e->claudeAppID(), S("local_abc"));
            EXPECT_EQ(e->t3ThreadID(), S(thread));
            EXPECT_EQ(e->startedAt(), Date{4000});
            // What the accessor reports as absent must not be found by a search either.
            EXPECT_EQ(e->haystack.has(SearchField::firstPrompt), c.firstPrompt.has_value());
            EXPECT_EQ(e->haystack.has(SearchField::branch), c.branch.has_value());
        }

        // An edit makes a record of the entry's own and leaves the summary alone.
        SearchEntry edited = shared;
        // Writing through edit() must part the copy from a record that up to three holders share:
        // the summary, the entry and this copy. The checks below look at each of them.
        edited.edit().folder = QStringLiteral("/w/other");
        EXPECT_EQ(edited.firstPrompt(), c.firstPrompt);
        EXPECT_EQ(edited.branch(), c.branch);
        EXPECT_EQ(edited.realTitle(), c.realTitle);
        EXPECT_EQ(edited.folder(), S("/w/other"));
        EXPECT_EQ(summary->folder, S("/w/app"));
        EXPECT_EQ(shared.folder(), S("/w/app"));
        EXPECT_NE(edited, shared);
        // With the old folder put back the two are equal again, though edited went through edit()
        // and shared did not: equality goes by the texts, not by the record's address.
        edited.edit().folder = QStringLiteral("/w/app");
        EXPECT_EQ(edited, shared);
    }
    // A default-made entry was given no session, yet reading through it must work and yield empty
    // values.
    EXPECT_EQ(SearchEntry{}.session->id, QString());
    EXPECT_EQ(SearchEntry{}.realTitle(), std::nullopt);
}

TEST(SearchEntry, FolderName)
{
    struct Row {
        const char* folder;
        std::optional<QString> name;
    } rows[] = {
        {"/a/b", QStringLiteral("b")},
        {"/a/b///", QStringLiteral("b")},
        {"relative", QStringLiteral("relative")},
        {"/", QStringLiteral("/")},
        // Another tool named the folder: shown and searched without controls or overrides.
        {"/a/\u202Eexe.txt\n\x1B[2J", QStringLiteral("exe.txt [2J")},
    };
    for (const Row& row : rows) {
        const SearchEntry e =
            SearchEntry::make({.session = session("s"), .folder = QString::fromUtf8(row.folder)});
        EXPECT_EQ(e.folderName(), row.name) << row.folder;
    }
}

// FoldedText::hasPrefix on each field alone serves as the reference, and the packed block must
// give the same answers for each field and for all of them together.
TEST(SearchEntry, PackedFieldsMatchLikeEachFoldedText)
{
    // Fields in ASCII, and fields whose words begin and end beside characters beyond it:
    // letters, marks, punctuation, symbols and ideographs.
    const std::vector<std::array<const char*, 8>> textSets = {
        {"ab", "cd", "", "--x y", "Café au lait", "😀go", "a", "foo_bar"},
        {"naïve—Grüße", "日本語のテキスト", "", "“quoted” word", "x→y", "ＦＵＬＬ width",
         "e\u0301cole über", "Ελλάδα, σήμερα"},
    };
    // Besides plain hits there are terms one character too long ("tails"), terms that start inside
    // a word ("b" in "ab") and a lone dash, where a mistake about word boundaries would show.
    const char* terms[] = {"a",      "ab",   "abc",   "abcd",   "c",      "cd",    "x",
                           "y",      "x y",  "cafe",  "au",     "l",      "go",    "g",
                           "bar",    "fo",   "z",     "d",      "b",      "lorem", "lo",
                           "ta",     "tail", "tails", "ipsum",  "naive",  "grusse", "gr",
                           "日本",   "テキ", "quoted", "quo",   "word",   "full",  "width",
                           "ecole",  "ec",   "uber",  "ελλαδα", "σημερα", "σ",     "—"};
    // Each set, and with one field long enough that the block's offsets no longer fit one
    // byte (the words after it lie past 255), or two (past 65,535).
    std::vector<std::pair<const std::array<const char*, 8>*, int>> cases;
    // Taken by reference because the address is kept in cases; with a copy made on each turn the
    // pointers would dangle.
    for (const auto& texts : textSets) {
        // A repeat is 6 bytes, so 50 of them and "tail" make 304 bytes, past 255, and 12000 make
        // 72,004, past 65,535. With 0 the set stays as written.
        for (const int lorems : {0, 50, 12000})
            cases.emplace_back(&texts, lorems);
    }
    int matched = 0;
    for (const auto& [texts, lorems] : cases) {
        const QString width = QStringLiteral(" (%1 lorems)").arg(lorems);
        std::array<std::optional<FoldedText>, 8> fields;
        for (std::size_t k = 0; k < 8; ++k) {
            if (k != 2) // one field absent
                fields[k] = FoldedText(QString::fromUtf8((*texts)[k]));
        }
        // "tail" stands at the very end of the long field, so it is found only if the large
        // offsets are read right.
        if (lorems > 0)
            fields[4] =
                FoldedText(QStringLiteral("lorem ").repeated(lorems) + QStringLiteral("tail"));
        const SearchHaystack packed(fields);
        for (const char* term : terms) {
            const std::vector<std::uint8_t> b = bytes(term);
            bool any = false;
            for (SearchField field : SearchFields::allCases) {
                // A field's raw value is its index in the array, so the expectation comes from the
                // same text that went into the block.
                const auto& f = fields[static_cast<std::size_t>(SearchFields::rawValue(field))];
                // An absent field matches nothing, not even an empty term.
                const bool expected = f && f->hasPrefix(b);
                any = any || expected;
                EXPECT_EQ(packed.hasPrefix(field, b), expected)
                    << term << " in field " << int(field) << width.toStdString();
                EXPECT_EQ(packed.field(field), f);
            }
            // "abcd" runs from one field into the next and matches neither.
            EXPECT_EQ(packed.anyHasPrefix(b), any) << term << width.toStdString();
            matched += any ? 1 : 0;
        }
        // An empty term matches as soon as one field is present; the empty haystack at the end,
        // which has none, matches nothing at all.
        EXPECT_TRUE(packed.anyHasPrefix({}));
    }
    // Guards against an empty success: if nothing matched on either side, the comparisons above
    // would still agree.
    EXPECT_GT(matched, 100) << "the terms are meant to match in every set";
    EXPECT_FALSE(SearchHaystack().anyHasPrefix(bytes("a")));
    EXPECT_FALSE(SearchHaystack().anyHasPrefix({}));
}

TEST(SearchEntry, PromptsReadFromTheirPackedTextsMatchAndShowAsCopiedOnes)
{
    // Prompts kept packed as the catalogue keeps them: in ASCII of both cases and in Latin-1,
    // with characters that lose their accents or fold to more (read where they lie), and
    // beyond Latin-1 (copied folded).
    const char* prompts[] = {
        "Fix the Parser NOW, then RUN tests_x-y 42 times",
        "please look at THE build: it fails (twice)",
        "Naïve CAFÉ and Grüße: STRASSE",
        "“Quoted” Words — and ＦＵＬＬ width",
        "x",
        "µ-Øre þorn ÿes ß×2 ÷ ª º ¹²³ ¼ «Ça» ¿Qué? ¡Olé! soft\u00ADhyphen",
    };
    const char* terms[] = {"fix",  "parser", "now",   "run",    "tests",  "tests_x", "x",
                           "y",    "42",     "times", "please", "build",  "fails",   "twice",
                           "the",  "th",     "ail",   "naive",  "cafe",   "grusse",  "strasse",
                           "quot", "words",  "full",  "width",  "parsers", "un",     "2",
                           "μ",    "ø",      "øre",   "re",     "þorn",   "yes",     "ss",
                           "s",    "ss2",    "1",     "¹",      "¼",      "ça",      "ca",
                           "que",  "ole",    "soft",  "hyphen", "a",      "o"};
    int matched = 0;
    for (const char* prompt : prompts) {
        const QString text = QString::fromUtf8(prompt);
        const MaybeText packed = MaybeText::packed(text);
        // The reference: the same text given as a plain string, whose folded form is copied into
        // the entry's block.
        const SearchEntry copied = SearchEntry::make({.session = session("s"),
                                                      .firstPrompt = text,
                                                      .lastPrompt = text});
        const SearchEntry read = SearchEntry::make({.session = session("s"),
                                                    .firstPrompt = packed,
                                                    .lastPrompt = packed});
        EXPECT_EQ(read.title, copied.title) << prompt;
        EXPECT_EQ(read, copied) << prompt; // equal texts, however held
        // Shows that the equality above is not trivially true: one differing last prompt has to
        // make the haystacks unequal.
        EXPECT_NE(read.haystack, SearchEntry::make({.session = session("s"),
                                                    .firstPrompt = packed,
                                                    .lastPrompt = QStringLiteral("other")})
                                     .haystack)
            << prompt;
        EXPECT_EQ(read.firstPrompt(), text) << prompt;
        EXPECT_EQ(read.lastPrompt(), text) << prompt;
        // The field must come back folded, although a packed Latin-1 prompt is stored as it was
        // written.
        for (SearchField field : {SearchField::firstPrompt, SearchField::lastPrompt})
            EXPECT_EQ(read.haystack.field(field), copied.haystack.field(field)) << prompt;
        // A prompt kept packed, in Latin-1, is not copied into the entry's block.
        const auto length = [](const SearchEntry& e) { return e.haystack.ownBytes(); };
        // Latin-1 ends at U+00FF. The prompt with curly quotes and full-width letters goes beyond
        // it, so packing saves nothing in the block there and the lengths must be equal.
        const bool latin1 = std::all_of(text.cbegin(), text.cend(),
                                        [](QChar c) { return c.unicode() < 0x100; });
        if (latin1)
            EXPECT_LT(length(read), length(copied)) << prompt;
        else
            EXPECT_EQ(length(read), length(copied)) << prompt;
        for (const char* term : terms) {
            const std::vector<std::uint8_t> b = bytes(term);
            EXPECT_EQ(read.fields(b), copied.fields(b)) << prompt << " / " << term;
            EXPECT_EQ(read.haystack.anyHasPrefix(b), copied.haystack.anyHasPrefix(b))
                << prompt << " / " << term;
            // The query takes all sources and any time, so that neither should be what turns an
            // entry away and the term decides.
            const SearchQuery query(QString::fromUtf8(term), SearchSourceFilter::all,
                                    SearchTimeRange::any, false);
            EXPECT_EQ(read.matches(query), copied.matches(query)) << prompt << " / " << term;
            EXPECT_EQ(read.snippet(query), copied.snippet(query)) << prompt << " / " << term;
            matched += read.haystack.anyHasPrefix(b) ? 1 : 0;
        }
    }
    EXPECT_GT(matched, 20) << "the terms are meant to match";
}
