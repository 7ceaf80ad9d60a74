/*
 * Checks how text that users can influence is turned into a menu row: control characters go,
 * ampersands are doubled, and a long title is cut before its subtitle is added. The order matters
 * at the cut, where a doubled ampersand or a surrogate pair must stay whole.
 */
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
    // Line breaks and tabs are dropped, not replaced by spaces, and that includes the Unicode line
    // and paragraph separators.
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

TEST(MenuText, ARowReadsAsOneLineAtAReadableWidth)
{
    EXPECT_EQ(MenuText::withSubtitle(u"R&D\tx", u"a\tb"), QStringLiteral("R&&Dx   ab"));
    // Without a subtitle the three spaces between the parts are left out too.
    EXPECT_EQ(MenuText::withSubtitle(u"Title", u""), QStringLiteral("Title"));
    EXPECT_EQ(MenuText::withSubtitle(u"Title two words", u"VS Code  5m"),
              QStringLiteral("Title two words   VS Code  5m"));

    // A long title ends in an ellipsis at the cap; the details stay whole.
    const QString longTitle = QString(200, u'w');
    const QString row = MenuText::withSubtitle(longTitle, u"5m");
    // The ellipsis counts towards the cap, so one letter fewer than the cap remains.
    EXPECT_EQ(row, QString(MenuText::maxTitleLength - 1, u'w') + QStringLiteral("…   5m"));
    EXPECT_EQ(MenuText::withSubtitle(QString(MenuText::maxTitleLength, u'w'), u""),
              QString(MenuText::maxTitleLength, u'w'))
        << "a title at the cap is whole";
    // The cut never splits an escaped ampersand or a character outside the BMP.
    const QString amps = QString(MenuText::maxTitleLength - 3, u'a') + QStringLiteral("&&&&&");
    const QString cutAmps = MenuText::withSubtitle(amps, u"");
    // An odd number would mean that one half of a doubled ampersand was cut away.
    EXPECT_EQ(cutAmps.count(u'&') % 2, 0) << cutAmps.toStdString();
    const QString cats = QString(MenuText::maxTitleLength - 2, u'a') + QStringLiteral("🐈🐈🐈");
    const QString cutCats = MenuText::withSubtitle(cats, u"");
    // The last character is the ellipsis, so this looks at the one before it. A high surrogate
    // there would have lost its second half.
    EXPECT_FALSE(cutCats.at(cutCats.size() - 2).isHighSurrogate()) << cutCats.toStdString();
}

} // namespace
} // namespace purrlot
