/*
 * Checks SearchHaystack against the FoldedText values it was built from: reading a field back,
 * matching a word prefix and comparing two haystacks must give the same results as the separate
 * texts. The tests aim at the ways the bytes can be laid out: folder texts kept outside the
 * entry's own block, prompts read from their packed form, and offsets of different widths.
 * Equality is checked in both directions, for equal texts stored differently and for equal bytes
 * divided differently.
 */
#include "core/search/SearchHaystack.h"

#include <QString>
#include <gtest/gtest.h>
#include <vector>

using namespace purrlot;

namespace {

using Fields = std::array<std::optional<FoldedText>, 8>;

// The raw value of a field is its place in Fields, the order in which the constructor expects the
// texts.
std::size_t at(SearchField field)
{
    return static_cast<std::size_t>(SearchFields::rawValue(field));
}

// A folder text that is not given stays nullopt, which is a different thing from an empty text;
// the tests below rely on an absent field not matching.
Fields fields(const QString& title, const std::optional<QString>& folderName,
              const std::optional<QString>& folderPath)
{
    Fields out;
    out[at(SearchField::title)] = FoldedText(title);
    if (folderName)
        out[at(SearchField::folderName)] = FoldedText(*folderName);
    if (folderPath)
        out[at(SearchField::folderPath)] = FoldedText(*folderPath);
    return out;
}

std::vector<std::uint8_t> bytes(const char* folded)
{
    const QByteArray b(folded);
    return {b.begin(), b.end()};
}

} // namespace

TEST(SearchHaystack, FolderTextsLieApartFromTheEntrysAndReadAsTheirOwn)
{
    // Entries of many folders, more than are kept without looking for ones no entry holds any
    // more; some let go of before others are made, and made again after.
    const auto folder = [](int i) { return QStringLiteral("/home/dev/src/Api-Service-%1").arg(i); };
    const auto name = [](int i) { return QStringLiteral("Api-Service-%1").arg(i); };
    // Builds one haystack, checks it against its separate texts and returns it, so that the caller
    // decides how long its folder stays in use. The terms include the bare number, which begins a
    // word after the hyphen, "src" and "home", found only in the path, and "task", found only in
    // the title.
    const auto check = [&](int i, const QString& title) {
        const Fields f = fields(title, name(i), folder(i));
        const SearchHaystack haystack(f);
        for (const SearchField field : SearchFields::allCases)
            EXPECT_EQ(haystack.field(field), f[at(field)]) << i;
        const QByteArray number = QByteArray::number(i);
        for (const QByteArray& term :
             {"api-service-" + number, "src/api-service-" + number, number, QByteArray("src"),
              QByteArray("home"), QByteArray("task"), "service-" + number}) {
            const std::vector<std::uint8_t> b(term.begin(), term.end());
            bool any = false;
            for (const SearchField field : SearchFields::allCases) {
                const bool has = f[at(field)] && f[at(field)]->hasPrefix(b);
                EXPECT_EQ(haystack.hasPrefix(field, b), has) << i << " " << term.constData();
                any = any || has;
            }
            EXPECT_EQ(haystack.anyHasPrefix(b), any) << i << " " << term.constData();
        }
        return haystack;
    };
    {
        // The inner block ends the life of these 400 haystacks before the next ones are made, so
        // their folders have no holder left.
        std::vector<SearchHaystack> early;
        for (int i = 0; i < 400; ++i)
            early.push_back(check(i, QStringLiteral("Early task")));
    }
    std::vector<SearchHaystack> held;
    for (int i = 400; i < 1000; ++i)
        held.push_back(check(i, QStringLiteral("Later task")));
    // Covers both kinds of folder: below 400 they were let go and are made anew, from 400 on they
    // are still in held. The step of 7 ends at 994, so i + 1 stays within the folders already
    // seen.
    for (int i = 0; i < 1000; i += 7) {
        const SearchHaystack one = check(i, QStringLiteral("Task %1").arg(i));
        // Equal texts are equal haystacks, however their blocks were come by.
        EXPECT_EQ(check(i, QStringLiteral("Task %1").arg(i)), one) << i;
        // The title is the same and only the folder differs, so equality has to look at the folder
        // texts outside the block as well.
        EXPECT_NE(check(i + 1, QStringLiteral("Task %1").arg(i)), one) << i;
        // The folder's texts take no room in the entry's own block.
        EXPECT_EQ(one.ownBytes(), SearchHaystack(fields(QStringLiteral("Task %1").arg(i),
                                                        std::nullopt, std::nullopt))
                                      .ownBytes())
            << i;
    }
}

TEST(SearchHaystack, FoldersOfTheSameBytesSplitOtherwiseAreNotTheSame)
{
    // All four join to the bytes "abc": ab|c, a|bc, nothing|abc and abc|nothing. Folder texts
    // looked up by their joined bytes alone would be mixed up, so the split and the absence of a
    // part have to count too.
    const SearchHaystack a(fields(QStringLiteral("t"), QStringLiteral("ab"), QStringLiteral("c")));
    const SearchHaystack b(fields(QStringLiteral("t"), QStringLiteral("a"), QStringLiteral("bc")));
    const SearchHaystack c(fields(QStringLiteral("t"), std::nullopt, QStringLiteral("abc")));
    const SearchHaystack d(fields(QStringLiteral("t"), QStringLiteral("abc"), std::nullopt));
    EXPECT_NE(a, b);
    EXPECT_NE(c, d);
    EXPECT_EQ(a.field(SearchField::folderName), FoldedText(QStringLiteral("ab")));
    EXPECT_EQ(b.field(SearchField::folderName), FoldedText(QStringLiteral("a")));
    EXPECT_EQ(b.field(SearchField::folderPath), FoldedText(QStringLiteral("bc")));
    EXPECT_EQ(c.field(SearchField::folderName), std::nullopt);
    EXPECT_EQ(d.field(SearchField::folderPath), std::nullopt);
    EXPECT_TRUE(d.hasPrefix(SearchField::folderName, bytes("abc")));
    EXPECT_FALSE(c.hasPrefix(SearchField::folderName, bytes("abc")));
}

TEST(SearchHaystack, PromptsInLatin1ReadWhereTheyLieAsTheirFoldedCopies)
{
    // Every Latin-1 character, alone and between others, at a prompt's ends and inside it:
    // a prompt read from its packed text matches, and reads back, as its folded copy does, for
    // every stretch of the folded bytes from every place.
    for (unsigned c = 1; c < 0x100; ++c) {
        const QChar ch(static_cast<char16_t>(c));
        // The shapes put the character alone, at both ends, doubled inside a word and at the start
        // of a word after a space, since its effect on word boundaries depends on its neighbours.
        for (const QString& text : {QString(ch), QString(ch) + QStringLiteral("Ab ") + ch,
                                    QStringLiteral("x") + ch + ch + QStringLiteral("-y") + ch,
                                    QStringLiteral("1 ") + ch + QStringLiteral("z")}) {
            const FoldedText folded(text);
            Fields f;
            f[at(SearchField::firstPrompt)] = folded;
            f[at(SearchField::lastPrompt)] = FoldedText(QStringLiteral("tail"));
            const SearchHaystack copied(f);
            // The first prompt is read from the packed text, while the empty MaybeText leaves the
            // last prompt to the folded copy in f, "tail".
            const SearchHaystack read(f, MaybeText::packed(text), MaybeText());
            const std::string trace =
                "U+" + QString::number(c, 16).toStdString() + " in \"" + text.toStdString() + "\"";
            EXPECT_EQ(read.field(SearchField::firstPrompt), folded) << trace;
            EXPECT_EQ(read, copied) << trace;
            std::vector<std::uint32_t> readPrefixes;
            std::vector<std::uint32_t> copiedPrefixes;
            read.appendWordPrefixes(readPrefixes);
            copied.appendWordPrefixes(copiedPrefixes);
            // Compares the order and any repeats too, not just which prefixes occur.
            EXPECT_EQ(readPrefixes, copiedPrefixes) << trace;
            for (std::size_t from = 0; from < folded.bytes.size(); ++from) {
                // Bytes from 0x80 to 0xBF continue a UTF-8 sequence. For "þ", C3 BE, the byte C3
                // is tried as a start and BE is skipped.
                if ((folded.bytes[from] & 0xC0u) == 0x80)
                    continue; // a term begins with a whole scalar
                // Only the start must fall on a whole scalar. A term may end in the middle of one,
                // as C3 alone does, and both sides must still agree.
                for (std::size_t n = 1; from + n <= folded.bytes.size() && n <= 6; ++n) {
                    const std::span<const std::uint8_t> term(folded.bytes.data() + from, n);
                    EXPECT_EQ(read.hasPrefix(SearchField::firstPrompt, term),
                              folded.hasPrefix(term))
                        << trace << " from " << from << " for " << n;
                    // Compared with the copied haystack rather than with folded, because the last
                    // prompt "tail" can match as well.
                    EXPECT_EQ(read.anyHasPrefix(term), copied.anyHasPrefix(term))
                        << trace << " from " << from << " for " << n;
                }
            }
        }
    }
}

TEST(SearchHaystack, EqualOnlyForTheSameBytesInTheSameFieldsAtEveryOffsetWidth)
{
    // A first field, the one whose bytes begin where the block's do, split from the next at
    // different places, or a last byte that no word starts with; with a prompt long enough that the
    // offsets take one, two and four bytes.
    const auto made = [](const QString& ownName, const QString& title, int lorems) {
        // Returns the texts beside the haystack, so that the caller can compare each field with
        // its source. With 0 lorems the prompt is absent, not empty.
        Fields f;
        f[at(SearchField::ownName)] = FoldedText(ownName);
        f[at(SearchField::title)] = FoldedText(title);
        if (lorems > 0)
            f[at(SearchField::lastPrompt)] =
                FoldedText(QStringLiteral("lorem ").repeated(lorems) + QStringLiteral("end"));
        return std::pair(SearchHaystack(f), f);
    };
    // A repeat is 6 bytes and "end" 3 more: 60 give 363 bytes, past what one byte can count, and
    // 12000 give 72,003, past two bytes.
    for (const int lorems : {0, 60, 12000}) {
        const auto [one, f] = made(QStringLiteral("ab"), QStringLiteral("cdx"), lorems);
        for (const SearchField field : SearchFields::allCases)
            EXPECT_EQ(one.field(field), f[at(field)]) << lorems;
        EXPECT_TRUE(one.hasPrefix(SearchField::ownName, bytes("ab")));
        EXPECT_FALSE(one.hasPrefix(SearchField::title, bytes("ab")));
        EXPECT_TRUE(one.hasPrefix(SearchField::title, bytes("cd")));
        EXPECT_EQ(one.hasPrefix(SearchField::lastPrompt, bytes("end")), lorems > 0);
        EXPECT_EQ(one, made(QStringLiteral("ab"), QStringLiteral("cdx"), lorems).first) << lorems;
        // The same bytes "abcdx" with the boundary one place earlier: only the offsets tell the
        // two apart.
        EXPECT_NE(one, made(QStringLiteral("a"), QStringLiteral("bcdx"), lorems).first) << lorems;
        EXPECT_NE(one, made(QStringLiteral("ab"), QStringLiteral("cdy"), lorems).first) << lorems;
        // For 0 this sets an absent prompt against one of a single repeat; otherwise the prompts
        // differ in length.
        EXPECT_NE(one, made(QStringLiteral("ab"), QStringLiteral("cdx"), lorems + 1).first)
            << lorems;
        const std::optional<FoldedText>& prompt = f[at(SearchField::lastPrompt)];
        // 5 is "ab" and "cdx" together. The count covers the text alone, so wider offsets do not
        // change it.
        EXPECT_EQ(one.ownBytes(), 5 + (prompt ? prompt->bytes.size() : 0)) << lorems;
    }
}
