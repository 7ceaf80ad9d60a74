#include "core/claudeapp/ClaudeConversations.h"

#include <gtest/gtest.h>

using namespace purrlot;

TEST(ClaudeConversations, ShortOpening)
{
    const QString sixty(60, u'a');
    const QString sixtyOne(61, u'b');
    struct Row {
        QString text;
        QString opening;
    } rows[] = {
        {QStringLiteral("Fix the parser"), QStringLiteral("Fix the parser")},
        {QStringLiteral("\r\n\n \tFirst line \t\r\nsecond"), QStringLiteral("First line")},
        {QStringLiteral("one\u2028two"), QStringLiteral("one")},
        {QStringLiteral("one\u0085two"), QStringLiteral("one")},
        {QStringLiteral("one\u000Btwo"), QStringLiteral("one")},
        {QStringLiteral("   \nsecond"), QString()}, // the first line is not empty, only blank
        {QString(), QString()},
        {sixty, sixty},
        {sixtyOne, QString(59, u'b') + QStringLiteral("…")},
        // Counted in characters: 61 emoji are cut to 59 whole ones.
        {QString::fromUtf8("😀").repeated(61),
         QString::fromUtf8("😀").repeated(59) + QStringLiteral("…")},
        {QString::fromUtf8("😀").repeated(60), QString::fromUtf8("😀").repeated(60)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ClaudeConversations::shortOpening(row.text), row.opening)
            << row.text.toStdString();
}
