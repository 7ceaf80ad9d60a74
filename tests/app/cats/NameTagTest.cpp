/*
 * Measures and paints name tags and compares them with the lettering metrics and with the width
 * limit. Each test gets its tag from tagOf(), then looks at size(), shownTitle() or the image that
 * render() returns. Text widths are checked within bounds, not as exact numbers, because they
 * depend on the font in use.
 */
#include "app/cats/NameTag.h"

#include "app/cats/CatLettering.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

NameTag tagOf(const QString& title, double fontSize = 10)
{
    return NameTag{CustomName{title, QStringLiteral("a subtitle never shown")},
                   TriageState::blocked, fontSize};
}

} // namespace

TEST(NameTag, AnEmptyTitleIsAnEmptyCapsuleOfThePaddingAlone)
{
    // The line height comes from the same lettering at the same size, so the test holds with
    // whatever font is found.
    const double line = CatLettering(10, QFont::ExtraBold).lineHeight();
    const QSizeF size = tagOf(QString()).size();
    EXPECT_DOUBLE_EQ(size.width(), 14);
    EXPECT_DOUBLE_EQ(size.height(), line + 4);
}

TEST(NameTag, NarrowTitlesMakeNarrowTagsAndLongOnesEndInAnEllipsis)
{
    const NameTag shortTag = tagOf(QStringLiteral("api"));
    const NameTag longTag = tagOf(QStringLiteral("refactor the whole billing pipeline and more"));
    EXPECT_EQ(shortTag.shownTitle(), QStringLiteral("api"));
    EXPECT_GT(shortTag.size().width(), 14);
    EXPECT_LT(shortTag.size().width(), 60);
    EXPECT_LE(longTag.size().width(), NameTag::maxWidth);
    EXPECT_GT(longTag.size().width(), NameTag::maxWidth - 10);
    EXPECT_TRUE(longTag.shownTitle().endsWith(QChar(0x2026)));
    // The full title again in larger type: the limit holds for the width, not for a number of
    // letters.
    EXPECT_LE(tagOf(longTag.name.title, 12).size().width(), NameTag::maxWidth);
}

TEST(NameTag, TheRenderedTagIsTheCapsuleWithItsPadding)
{
    const NameTag tag = tagOf(QStringLiteral("review"));
    const QImage image = tag.render(2, 2);
    // The 4 is the padding of 2 on both sides. Taking off 1e-9 before rounding up keeps a floating
    // point hair above a whole number from adding a pixel.
    EXPECT_EQ(image.width(), int(std::ceil((tag.size().width() + 4) * 2 - 1e-9)));
    EXPECT_EQ(image.height(), int(std::ceil((tag.size().height() + 4) * 2 - 1e-9)));
    // The capsule's middle left of the text is the accent colour, opaque; the padding corner
    // is clear.
    EXPECT_EQ(image.pixelColor(2 * (2 + 4), image.height() / 2).alpha(), 255);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}
