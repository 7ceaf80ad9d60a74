#include "core/base/TextOrder.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

using namespace purrlot;

TEST(TextOrder, FollowsCodePointsAboveTheBasicPlane)
{
    const QString privateUse = QString(QChar(0xE000));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    // UTF-16 units would put the emoji (a surrogate pair, D83D...) first.
    EXPECT_TRUE(codePointLess(privateUse, emoji));
    EXPECT_FALSE(codePointLess(emoji, privateUse));
    EXPECT_EQ(codePointLess(privateUse, emoji), privateUse.toUtf8() < emoji.toUtf8());
}

TEST(TextOrder, PlainCases)
{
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
    std::sort(expected.begin(), expected.end(),
              [](const QString& a, const QString& b) { return a.toUtf8() < b.toUtf8(); });
    std::sort(words.begin(), words.end(), CodePointLess{});
    EXPECT_EQ(words, expected);
}
