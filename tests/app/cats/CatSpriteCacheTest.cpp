/*
 * Checks that the sprite cache renders a picture once per key and stays within its budget of
 * bytes. The cache is given the function that draws, so the tests pass in their own, which count
 * calls or return images of a known size. What is kept is then read from count, bytes and
 * contains, and eviction follows the order of last use.
 */
#include "app/cats/CatSpriteCache.h"

#include "support/CatSpriteKeys.h"

#include <gtest/gtest.h>

using namespace purrlot;
using test::accent;
using test::coat;
using test::keyOf;

TEST(CatSpriteCache, EqualKeysGiveTheSameImageRenderedOnce)
{
    int renders = 0;
    // The lambda captures the counter by reference, so the counter must be declared before the
    // cache and outlive it.
    CatSpriteCache cache([&](const CatSprites::Key& key, const CatCoat& c, const Rgb& a) {
        ++renders;
        return CatSprites::render(key, c, a, 1);
    });
    const QImage first = cache.image(keyOf(CatPose::sitting), coat, accent);
    const QImage second = cache.image(keyOf(CatPose::sitting), coat, accent);
    EXPECT_EQ(renders, 1);
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), second.cacheKey());

    // 0 and −0 are one tail.
    cache.image(keyOf(CatPose::sitting, 0, -0.0), coat, accent);
    EXPECT_EQ(renders, 1);
    // −0.0 == 0.0 although their bits differ. Equal keys must hash alike, or the lookup would miss
    // and render the same cat twice.
    EXPECT_EQ(CatSprites::qHash(keyOf(CatPose::sitting, 0, -0.0)),
              CatSprites::qHash(keyOf(CatPose::sitting, 0, 0.0)));

    // Frames 0 and 2 of a standing cat look alike, but are two entries.
    const QImage frame0 = cache.image(keyOf(CatPose::standing, 0), coat, accent);
    const QImage frame2 = cache.image(keyOf(CatPose::standing, 2), coat, accent);
    EXPECT_EQ(renders, 3);
    EXPECT_EQ(cache.count(), 3);
    EXPECT_NE(frame0.cacheKey(), frame2.cacheKey());
}

TEST(CatSpriteCache, TheBudgetIsNeverExceededAndTheLeastRecentlyUsedGoFirst)
{
    // 10 × 10 pixels of 4 bytes make 400, so the budget of 3.5 images is 1400: three fit with
    // 1200, a fourth would need 1600. The pixels are never read, only their size counts.
    const qsizetype each = QImage(10, 10, QImage::Format_ARGB32_Premultiplied).sizeInBytes();
    int renders = 0;
    CatSpriteCache cache(
        [&](const CatSprites::Key&, const CatCoat&, const Rgb&) {
            ++renders;
            return QImage(10, 10, QImage::Format_ARGB32_Premultiplied);
        },
        3 * each + each / 2);

    for (int tail = 0; tail < 20; ++tail) {
        cache.image(keyOf(CatPose::sitting, 0, tail), coat, accent);
        EXPECT_LE(cache.bytes(), cache.budget());
    }
    EXPECT_EQ(cache.count(), 3);
    EXPECT_EQ(cache.bytes(), 3 * each);

    // 17, 18, 19 are kept; using 17 again makes 18 the oldest, which the next new one evicts.
    cache.image(keyOf(CatPose::sitting, 0, 17), coat, accent);
    cache.image(keyOf(CatPose::sitting, 0, 100), coat, accent);
    EXPECT_TRUE(cache.contains(keyOf(CatPose::sitting, 0, 17)));
    EXPECT_FALSE(cache.contains(keyOf(CatPose::sitting, 0, 18)));
    EXPECT_TRUE(cache.contains(keyOf(CatPose::sitting, 0, 19)));
    // Twenty from the loop and one for tail 100; asking for 17 again was a hit.
    EXPECT_EQ(renders, 21);
}

TEST(CatSpriteCache, AnImageLargerThanTheBudgetIsShownButNotKept)
{
    CatSpriteCache cache(
        [](const CatSprites::Key&, const CatCoat&, const Rgb&) {
            return QImage(100, 100, QImage::Format_ARGB32_Premultiplied);
        },
        1000);
    // 100 × 100 × 4 = 40000 bytes against a budget of 1000. The caller still gets the picture, but
    // each further request would render it again.
    EXPECT_FALSE(cache.image(keyOf(CatPose::lying), coat, accent).isNull());
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(cache.bytes(), 0);
}

TEST(CatSpriteCache, AFailedRenderIsKeptAsAnEmptyImage)
{
    int renders = 0;
    CatSpriteCache cache([&](const CatSprites::Key&, const CatCoat&, const Rgb&) {
        ++renders;
        return QImage();
    });
    EXPECT_TRUE(cache.image(keyOf(CatPose::lying), coat, accent).isNull());
    EXPECT_TRUE(cache.image(keyOf(CatPose::lying), coat, accent).isNull());
    // The null image counts as an answer, so a sprite that cannot be drawn is not tried again on
    // every request.
    EXPECT_EQ(renders, 1);
}

TEST(CatSpriteCache, ForgettingOtherSizesKeepsOnlyTheChosenSize)
{
    CatSpriteCache cache([](const CatSprites::Key&, const CatCoat&, const Rgb&) {
        return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    });
    for (const CatSize size : CatSizes::allCases) {
        for (int frame = 0; frame < 4; ++frame)
            cache.image(keyOf(CatPose::standing, frame, 0, size), coat, accent);
    }
    // Takes the size to keep: the four standing frames of medium stay, those of the other sizes
    // go.
    cache.forget(CatSize::medium);
    EXPECT_EQ(cache.count(), 4);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_TRUE(cache.contains(keyOf(CatPose::standing, frame, 0, CatSize::medium)));
        EXPECT_FALSE(cache.contains(keyOf(CatPose::standing, frame, 0, CatSize::small)));
        EXPECT_FALSE(cache.contains(keyOf(CatPose::standing, frame, 0, CatSize::large)));
    }
    // The byte total must shrink with the entries, here to 4 × 64 = 256. Otherwise dropped images
    // would go on using up the budget.
    EXPECT_EQ(cache.bytes(), 4 * QImage(4, 4, QImage::Format_ARGB32_Premultiplied).sizeInBytes());
}
