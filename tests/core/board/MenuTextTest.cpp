#include "core/board/MenuText.h"

#include <gtest/gtest.h>

namespace purrlot {
namespace {

TEST(MenuText, UserTextShowsLiterallyOnOneLine)
{
    struct Case {
        const char* given;
        const char* shown;
    };
    const Case cases[] = {
        {"R&D <b>x</b>", "R&&D <b>x</b>"},
        {"a\tb\nc\r\nd", "abcd"},
        {"line\u2028sep\u2029end\u0085", "linesepend"},
        {"&&", "&&&&"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MenuText::fromUserText(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown))
            << c.given;
}

TEST(MenuText, ASubtitleFollowsATab)
{
    EXPECT_EQ(MenuText::withSubtitle(u"R&D\tx", u"a\tb"), QStringLiteral("R&&Dx\tab"));
    EXPECT_EQ(MenuText::withSubtitle(u"Title", u""), QStringLiteral("Title"));
}

} // namespace
} // namespace purrlot
