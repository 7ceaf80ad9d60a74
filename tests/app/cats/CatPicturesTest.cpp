/*
 * Checks how the small pictures around a cat are sized, shared and dropped. Each test builds its
 * own CatPictures for a given screen scale and asks it for pictures by size, and for tags also by
 * name and state. Reuse is read from the counts of kept pictures and from cacheKey, which two
 * QImages share only while they share the same data, so equal keys mean that nothing was rendered
 * a second time.
 */
#include "app/cats/CatPictures.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

CustomName nameOf(const QString& title, const QString& subtitle = {})
{
    return CustomName{title, subtitle};
}

} // namespace

TEST(CatPictures, NamesSharingATitleShareOneTag)
{
    CatPictures pictures(2);
    const CatPictures::Picture first = pictures.tag(
        nameOf(QStringLiteral("api"), QStringLiteral("main")), TriageState::done, CatSize::medium);
    const CatPictures::Picture second =
        pictures.tag(nameOf(QStringLiteral("api"), QStringLiteral("feature")), TriageState::done,
                     CatSize::medium);
    // The subtitle plays no part in the lookup, so main and feature meet in one entry. State and
    // size do count, hence three entries after the two blocked tags.
    EXPECT_EQ(pictures.tagCount(), 1);
    EXPECT_EQ(first.image.cacheKey(), second.image.cacheKey());
    pictures.tag(nameOf(QStringLiteral("api")), TriageState::blocked, CatSize::medium);
    pictures.tag(nameOf(QStringLiteral("api")), TriageState::blocked, CatSize::large);
    EXPECT_EQ(pictures.tagCount(), 3);
}

TEST(CatPictures, The202ndTagEmptiesTheCacheBeforeItIsStored)
{
    CatPictures pictures(1);
    // Tags "0" to "200" bring the count to 201. The next one clears them all first and is then
    // alone.
    for (int i = 0; i < 201; ++i)
        pictures.tag(nameOf(QString::number(i)), TriageState::done, CatSize::medium);
    EXPECT_EQ(pictures.tagCount(), 201);
    pictures.tag(nameOf(QStringLiteral("one more")), TriageState::done, CatSize::medium);
    EXPECT_EQ(pictures.tagCount(), 1);
}

TEST(CatPictures, PicturesAreRenderedAtTheScreenScaleTimesTheCatSize)
{
    CatPictures pictures(2);
    const CatPictures::Picture heart = pictures.heart(CatSize::large);
    EXPECT_EQ(heart.image.size(), QSize(33, 33)); // 12 points at 2.7
    // The size in points comes from the rounded pixels: 12 × 2.7 = 32.4 becomes 33 pixels, so the
    // width is 33 / 2.7, slightly over 12.
    EXPECT_DOUBLE_EQ(heart.size.width(), 33 / 2.7);
    EXPECT_EQ(pictures.groundShadow(CatSize::medium).size(), QSize(152, 36));
    const CatPictures::Picture zzz = pictures.zzz(3, CatSize::small);
    EXPECT_EQ(zzz.image.size(), QSize(60, 45));
    // 60 pixels / (2 × 0.75) = 40 points.
    EXPECT_DOUBLE_EQ(zzz.size.width(), 40);

    // Small cats are scaled to 0.75, so their tags get 12-point text, the others 10.
    EXPECT_EQ(CatPictures::tagFontSize(CatSize::small), 12);
    EXPECT_EQ(CatPictures::tagFontSize(CatSize::medium), 10);
    EXPECT_EQ(CatPictures::tagFontSize(CatSize::large), 10);
    const QSizeF small =
        pictures.tag(nameOf(QStringLiteral("x")), TriageState::done, CatSize::small).size;
    const QSizeF medium =
        pictures.tag(nameOf(QStringLiteral("x")), TriageState::done, CatSize::medium).size;
    EXPECT_GT(small.height(), medium.height());
}

TEST(CatPictures, ForgettingOtherSizesKeepsEveryPictureOfTheChosenOne)
{
    CatPictures pictures(1);
    for (const CatSize size : CatSizes::allCases) {
        pictures.tag(nameOf(QStringLiteral("a")), TriageState::done, size);
        pictures.tag(nameOf(QStringLiteral("b")), TriageState::blocked, size);
        pictures.heart(size);
        pictures.zzz(0, size);
        pictures.zzz(5, size);
        pictures.groundShadow(size);
    }
    const QImage largeHeart = pictures.heart(CatSize::large).image;
    // The argument is the size to keep, not the one to drop.
    pictures.forget(CatSize::large);
    EXPECT_EQ(pictures.tagCount(), 2);
    EXPECT_EQ(pictures.zzzCount(), 2);
    EXPECT_EQ(pictures.heartCount(), 1);
    EXPECT_EQ(pictures.shadowCount(), 1);
    // The same key as before: the heart survived and was not rendered anew.
    EXPECT_EQ(pictures.heart(CatSize::large).image.cacheKey(), largeHeart.cacheKey());
    EXPECT_EQ(pictures.heartCount(), 1);
}
