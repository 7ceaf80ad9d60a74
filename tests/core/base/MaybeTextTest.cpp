#include "core/base/MaybeText.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

using namespace purrlot;
using namespace Qt::StringLiterals;

// An empty text, however it was given (a null string among them), must not become none, and
// none must not compare equal to an empty text.
TEST(MaybeText, TellsNoneFromEmptyAsAnOptionalDoes)
{
    struct Row {
        const char* name;
        MaybeText text;
        std::optional<QString> expected;
    } rows[] = {
        {"default", MaybeText(), std::nullopt},
        {"nullopt", MaybeText(std::nullopt), std::nullopt},
        {"empty optional", MaybeText(std::optional<QString>()), std::nullopt},
        {"null string", MaybeText(QString()), QString(u""_s)},
        {"optional of a null string", MaybeText(std::optional<QString>(QString())), u""_s},
        {"empty string", MaybeText(u""_s), u""_s},
        {"text", MaybeText(u"main"_s), u"main"_s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.text.has_value(), row.expected.has_value());
        EXPECT_EQ(static_cast<bool>(row.text), row.expected.has_value());
        EXPECT_EQ(row.text.get(), row.expected);
        EXPECT_TRUE(row.text == row.expected);
        EXPECT_EQ(row.text == std::nullopt, !row.expected);
        EXPECT_EQ(row.text.value_or(u"none"_s), row.expected.value_or(u"none"_s));
        if (row.expected) {
            EXPECT_FALSE(row.text.get()->isNull());
            EXPECT_TRUE(row.text == *row.expected);
            EXPECT_EQ(row.text.value(), *row.expected);
        } else {
            EXPECT_THROW((void)row.text.value(), std::bad_optional_access);
        }
    }
}

TEST(MaybeText, EqualOnlyWithTheSameTextOrBothNone)
{
    EXPECT_TRUE(MaybeText() == MaybeText());
    EXPECT_FALSE(MaybeText() == MaybeText(u""_s));
    EXPECT_FALSE(MaybeText(u""_s) == MaybeText());
    EXPECT_FALSE(MaybeText() == QString());
    EXPECT_TRUE(MaybeText(u"a"_s) == MaybeText(u"a"_s));
    EXPECT_FALSE(MaybeText(u"a"_s) == MaybeText(u"b"_s));
    EXPECT_FALSE(MaybeText(u"a"_s) == std::optional<QString>());

    MaybeText text(u"a"_s);
    text.reset();
    EXPECT_TRUE(text == std::nullopt);
    text = u"b"_s;
    EXPECT_EQ(*text, u"b"_s);
}

// A text holds the string's block, not the string: what it reads must be the characters it was
// given wherever they begin in the block, after the string it came from has changed or gone,
// in every copy; and a text made of another string's block shares its characters.
TEST(MaybeText, KeepsItsCharactersWhateverBecomesOfTheString)
{
    const auto cutFromTheFront = [] {
        QString text = u"xxxxmain branch"_s;
        text.remove(0, 4);
        return text;
    };
    const auto withRoomToSpare = [] {
        QString text;
        text.reserve(200);
        text.append(u"main branch"_s);
        return text;
    };
    struct Row {
        const char* name;
        QString given;
    } rows[] = {
        {"own block", QString(u"main branch"_s.constData(), 11)},
        {"cut from the front", cutFromTheFront()},
        {"room to spare", withRoomToSpare()},
        {"literal", u"main branch"_s},
        {"raw characters",
         QString::fromRawData(reinterpret_cast<const QChar*>(u"main branch"), 11)},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MaybeText text(row.given);
        MaybeText copied = text;
        MaybeText assigned;
        assigned = copied;
        const MaybeText moved(std::move(copied));
        row.given.append(u" and more"_s);
        row.given = QString();
        for (const MaybeText* held : {&text, static_cast<const MaybeText*>(&assigned), &moved}) {
            EXPECT_EQ(*held, u"main branch"_s);
            EXPECT_EQ((*held)->size(), 11);
            EXPECT_TRUE(*held == QStringView(u"main branch"));
        }
        EXPECT_EQ((*text).constData(), (*moved).constData());
        EXPECT_EQ(text.get()->constData(), MaybeText(*text).get()->constData());
    }
}

// A packed text must read, compare and copy as the text it was given, whether its characters
// fit in Latin-1 bytes or not, and must equal the same text held as a string's block.
TEST(MaybeText, PackedReadsAndComparesAsTheTextGiven)
{
    struct Row {
        const char* name;
        std::optional<QString> given;
    } rows[] = {
        {"none", std::nullopt},
        {"empty", u""_s},
        {"ASCII", u"fix the failing test in the parser"_s},
        {"Latin-1", u"café crème, s'il vous plaît"_s},
        {"beyond Latin-1", u"fix the parser — it stops at “quotes”"_s},
        {"beyond the BMP", u"ship it 🚀"_s},
        {"mostly beyond ASCII", u"日本語のテキスト"_s},
        {"a byte-order mark first", u"\uFEFFfix the parser — now"_s},
        {"a byte-order mark later", u"fix \uFEFFthe parser — now"_s},
        {"NUL and noncharacters", QStringView(u"a\0b \uFFFF\uFFFE — c", 10).toString()},
        {"a lone high surrogate", u"fix — "_s + QChar(0xd83d) + u" it"_s},
        {"a lone low surrogate", u"fix — "_s + QChar(0xde80) + u" it"_s},
        {"a high surrogate last", u"fix — "_s + QChar(0xd83d)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const MaybeText packed = MaybeText::packed(row.given);
        const MaybeText copied = packed;
        MaybeText assigned;
        assigned = copied;
        for (const MaybeText* held : {&packed, &copied, static_cast<const MaybeText*>(&assigned)}) {
            EXPECT_EQ(held->get(), row.given);
            EXPECT_TRUE(*held == row.given);
            EXPECT_TRUE(*held == MaybeText(row.given));
            EXPECT_TRUE(MaybeText(row.given) == *held);
            EXPECT_EQ(*held == std::nullopt, !row.given);
            EXPECT_TRUE(*held == MaybeText::packed(row.given));
            EXPECT_TRUE(MaybeText::packed(row.given) == *held);
            if (row.given) {
                // Only Latin-1 bytes are handed out as such.
                EXPECT_EQ(held->packedBytes().isEmpty(),
                          std::any_of(row.given->cbegin(), row.given->cend(),
                                      [](QChar c) { return c.unicode() >= 0x100; }) ||
                              row.given->isEmpty());
                EXPECT_TRUE(*held == *row.given);
                EXPECT_TRUE(*held == QStringView(*row.given));
                EXPECT_FALSE(*held == MaybeText(*row.given + u"!"_s));
                EXPECT_FALSE(MaybeText::packed(*row.given + u"!"_s) == *held);
                EXPECT_FALSE(*held == *row.given + u"!"_s);
            }
        }
    }
}
