/*
 * Checks that strings are ordered by Unicode code point, which for well-formed text is also the
 * byte order of their UTF-8 forms. Most expectations are therefore computed by comparing toUtf8()
 * results, beside a small table of fixed answers. The function and the function object for
 * std::sort are held to the same order.
 */
#include "core/base/TextOrder.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(TextOrder, FollowsCodePointsAboveTheBasicPlane)
{
    // U+E000 lies above the surrogates but below U+1F600, so units and code points disagree on
    // this pair. In UTF-8 the first bytes are EE and F0.
    const QString privateUse = QString(QChar(0xE000));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    // UTF-16 units would put the emoji (a surrogate pair, D83D...) first.
    EXPECT_TRUE(codePointLess(privateUse, emoji));
    EXPECT_FALSE(codePointLess(emoji, privateUse));
    EXPECT_EQ(codePointLess(privateUse, emoji), privateUse.toUtf8() < emoji.toUtf8());
}

TEST(TextOrder, PlainCases)
{
    // No case folding and no locale: B (42) comes before a (61), and é (E9) after z (7A). A prefix
    // comes first, and equal texts are not less, as std::sort requires.
    struct Row {
        const char* a;
        const char* b;
        bool less;
    } rows[] = {
        {"a", "b", true}, {"b", "a", false}, {"a", "ab", true}, {"ab", "a", false},
        {"", "a", true},  {"a", "a", false}, {"B", "a", true}, {"\xC3\xA9", "z", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(codePointLess(QString::fromUtf8(row.a), QString::fromUtf8(row.b)), row.less)
            << row.a << " vs " << row.b;
    }
}

TEST(TextOrder, SortsLikeUtf8Bytes)
{
    QStringList words = {QString::fromUtf8("\xF0\x9F\x98\x80"), QString(QChar(0xFF21)),
                         QStringLiteral("z"), QString(QChar(0xE000)), QStringLiteral("A")};
    QStringList expected = words;
    // The expected order is A, z, U+E000, U+FF21, U+1F600.
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    std::sort(words.begin(), words.end(), CodePointLess{});
    EXPECT_EQ(words, expected);
}

TEST(TextOrder, LongStartsInCommonDifferAnywhere)
{
    // Ids of one form share long starts; the difference may lie at any unit, inside or after
    // a run of equal ones, and above the basic plane.
    const QString start = QStringLiteral("0a1b2c3d-0000-4000-8000-");
    const QStringList ends = {QString(),
                              QStringLiteral("a"),
                              QStringLiteral("b"),
                              QString::fromUtf8("\xC3\xA9"),
                              QString(QChar(0xE000)),
                              QString(QChar(0xFFFF)),
                              QString::fromUtf8("\xF0\x9F\x98\x80"),
                              QString::fromUtf8("a\xF0\x9F\x98\x80"),
                              QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("a")};
    QStringList texts;
    // From no shared start to all 24 units: 25 starts with 9 ends give 225 texts.
    for (qsizetype k = 0; k <= start.size(); ++k) {
        for (const QString& end : ends)
            texts << start.left(k) + end;
    }
    // Pairs include equal texts built separately, such as "0" + "a" and "0a" + "".
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            ASSERT_EQ(codePointLess(a, b), a.toUtf8() < b.toUtf8())
                << a.toStdString() << " vs " << b.toStdString();
        }
    }
    // The same text held twice, or once and viewed twice.
    EXPECT_FALSE(codePointLess(texts.last(), texts.last()));
    // The view begins at the same address as the whole text, so a shared start must not be taken
    // for equality.
    EXPECT_TRUE(codePointLess(QStringView(texts.last()).first(20), texts.last()));
}
