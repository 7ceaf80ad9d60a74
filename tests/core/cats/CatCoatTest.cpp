/*
 * Checks the path from a text to a cat's coat: fingerprint turns the text into 64 bits, and coat
 * reads fur, pattern, patch, socks, tail tip, size and energy from set places in them. Most tests
 * skip the text and build fingerprints directly, which lets them choose a single field's bits. The
 * coat's key spells out the chosen features, so the tests compare it along with the fields.
 */
#include "core/cats/CatCoat.h"

#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// Finds a colour's index in bases, or −1, which equals no expected row. The first match wins, so
// the fur colours have to differ from each other for the patch checks to mean anything.
constexpr int row(const Rgb& fur)
{
    for (std::size_t i = 0; i < CatCoat::bases.size(); ++i) {
        if (CatCoat::bases[i].fur == fur)
            return int(i);
    }
    return -1;
}

} // namespace

TEST(CatCoat, WorkedCoats)
{
    using P = CatCoat::Pattern;
    struct Row {
        QString text;
        quint64 fingerprint;
        int fur;
        P pattern;
        int patch;
        bool socks;
        bool tailTip;
        double size;
        int energy; // in 255ths
        const char* key;
    };
    // The first row traced: the low three bits of 0x52 give fur 2, and the low two bits of 0x3c
    // give pattern 0, plain. The bits from 16 up leave remainder 0 by 7, so the patch is (2 + 1 +
    // 0) % 8 = 3. 0xc3 has bits 24 and 25 set, for socks and tail tip. 0xf2 is energy 242, and the
    // bits from 28 up leave remainder 2 by 5, which is size 1.0.
    const Row rows[] = {
        {QString(), 0xecba3df2c3383c52ULL, 2, P::plain, 3, true, true, 1.0, 242,
         "2-plain-3-true-true-1.0"},
        {QStringLiteral("abc"), 0xf120aee01df30dabULL, 3, P::tabby, 6, true, false, 1.0, 224,
         "3-tabby-6-true-false-1.0"},
        {QStringLiteral("a"), 0xed8170de1919a24dULL, 5, P::patches, 3, true, false, 0.95, 222,
         "5-patches-3-true-false-0.95"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(CatCoat::fingerprint(r.text), r.fingerprint);
        const CatCoat coat = CatCoat::coat(r.fingerprint);
        EXPECT_EQ(coat.fur, CatCoat::bases[r.fur].fur);
        EXPECT_EQ(coat.dark, CatCoat::bases[r.fur].dark);
        EXPECT_EQ(coat.patch, CatCoat::bases[r.patch].fur);
        EXPECT_EQ(coat.pattern, r.pattern);
        EXPECT_EQ(coat.socks, r.socks);
        EXPECT_EQ(coat.tailTip, r.tailTip);
        EXPECT_EQ(coat.size, r.size);
        EXPECT_EQ(coat.energy, r.energy / 255.0);
        EXPECT_EQ(coat.key, QString::fromLatin1(r.key));
        EXPECT_EQ(CatCoat::coat(CatCoat::fingerprint(r.text)), coat) << "the same on every run";
        // Equal coats must hash alike, or a coat used as a hash key could not be found again.
        EXPECT_EQ(qHash(coat), qHash(CatCoat::coat(r.fingerprint)));
    }
}

TEST(CatCoat, NonAsciiTextIsHashedOverItsUtf8Bytes)
{
    // Two, three and four UTF-8 bytes; the cat face is two UTF-16 units.
    struct Row {
        QString text;
        quint64 fingerprint;
    };
    // The accented e is two bytes in UTF-8 but one unit in UTF-16. Hashing the units would change
    // these numbers and, with them, the coats of such names.
    const Row rows[] = {
        {QStringLiteral("\u00e9"), 0x7d53f00f9e4aa91dULL},
        {QStringLiteral("\u732b"), 0x4f18c46e54ab2dedULL},
        {QString::fromUtf8("\xf0\x9f\x90\x88"), 0x0b1c3e9ceeabeb3aULL},
    };
    for (const Row& r : rows)
        EXPECT_EQ(CatCoat::fingerprint(r.text), r.fingerprint) << r.text.toStdString();
}

TEST(CatCoat, EachFieldReadsItsOwnBits)
{
    // The same fingerprint as the first worked coat, so its fur is row 2: flipping bit 0 gives row
    // 3 and flipping bit 2 gives row 6.
    const quint64 base = 0xecba3df2c3383c52ULL;
    const CatCoat original = CatCoat::coat(base);
    struct Row {
        int bit;
        bool fur, pattern, socks, tailTip, energy;
    };
    // Flipping one bit changes exactly the fields read from it.
    const Row rows[] = {
        {0, true, false, false, false, false},   {2, true, false, false, false, false},
        {8, false, true, false, false, false},   {9, false, true, false, false, false},
        {24, false, false, true, false, false},  {25, false, false, false, true, false},
        {32, false, false, false, false, true},  {39, false, false, false, false, true},
        {12, false, false, false, false, false}, {40, false, false, false, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.bit);
        // The one must be widened to 64 bits before the shift, since bits 32 and up lie outside an
        // int.
        const CatCoat flipped = CatCoat::coat(base ^ (quint64(1) << r.bit));
        EXPECT_EQ(flipped.fur != original.fur, r.fur);
        EXPECT_EQ(flipped.socks != original.socks, r.socks);
        EXPECT_EQ(flipped.tailTip != original.tailTip, r.tailTip);
        EXPECT_EQ(flipped.energy != original.energy, r.energy);
        if (!r.fur) { // the tuxedo rule ties the pattern to the fur
            EXPECT_EQ(flipped.pattern != original.pattern, r.pattern);
        }
    }
    // Bits 16 and up choose the patch row and bits 28 and up the size, by remainders over
    // the whole high part: a bit far above still moves them.
    EXPECT_NE(CatCoat::coat(base ^ (quint64(1) << 16)).patch, original.patch);
    // Size has no column in the table because many bits move it. Flipping one bit changes the
    // dividend by a power of two, which 5 never divides, so the remainder changes.
    bool sizeMovedByHighBit = false;
    for (int bit = 40; bit < 64; ++bit)
        sizeMovedByHighBit |= CatCoat::coat(base ^ (quint64(1) << bit)).size != original.size;
    EXPECT_TRUE(sizeMovedByHighBit);
}

TEST(CatCoat, PatchRowDiffersAndLightFursWearPatchesForATuxedo)
{
    // Every fur row with every patch offset and pattern: bits 0-2 the row, 8-9 the pattern,
    // 16-18 the offset.
    for (quint64 fur = 0; fur < 8; ++fur) {
        for (quint64 pattern = 0; pattern < 4; ++pattern) {
            for (quint64 offset = 0; offset < 7; ++offset) {
                // The bits left at zero keep the offset equal to its remainder by 7. For fur 6 and
                // offset 4 the patch is (6 + 1 + 4) % 8 = 3.
                const quint64 f = fur | (pattern << 8) | (offset << 16);
                const CatCoat coat = CatCoat::coat(f);
                SCOPED_TRACE(coat.key.toStdString());
                EXPECT_NE(row(coat.patch), int(fur));
                // The offset adds between 1 and 7 to the fur's row, so the sum modulo 8 cannot
                // come back to the fur itself.
                EXPECT_EQ(row(coat.patch), int((fur + 1 + offset) % 8));
                const bool light = fur == 3 || fur == 4;
                if (pattern == 3) {
                    EXPECT_EQ(coat.pattern,
                              light ? CatCoat::Pattern::patches : CatCoat::Pattern::tuxedo);
                    // The key names the pattern after the replacement, so a light cat with pattern
                    // bits 3 has the same key as one that drew patches directly.
                    EXPECT_TRUE(coat.key.contains(light ? u"-patches-" : u"-tuxedo-"));
                } else {
                    EXPECT_EQ(coat.pattern, CatCoat::patterns[pattern]);
                }
            }
        }
    }
    // These brightnesses justify the rows 3 and 4 written into the test above. If a changed base
    // colour crosses the gap between 0.75 and 0.87, that condition has to change too.
    EXPECT_NEAR(CatCoat::brightness(CatCoat::bases[3].fur), 0.951, 0.001);
    EXPECT_NEAR(CatCoat::brightness(CatCoat::bases[4].fur), 0.870, 0.001);
    for (int i : {0, 1, 2, 5, 6, 7})
        EXPECT_LT(CatCoat::brightness(CatCoat::bases[i].fur), 0.75) << i;
}

TEST(CatCoat, KeyWritesEverySizeAsADoubleReadsBack)
{
    // Whole numbers keep their ".0", and no zeros are padded on: 1.1, not 1.10.
    const char* written[] = {"0.88", "0.95", "1.0", "1.05", "1.1"};
    for (quint64 index = 0; index < 5; ++index) {
        // Shifted to bit 28, an index from 0 to 4 is its own remainder by 5 and so picks that
        // size. The same bits also move the patch, which is why only the end of the key is
        // compared.
        const CatCoat coat = CatCoat::coat(index << 28);
        EXPECT_EQ(coat.size, CatCoat::sizes[index]);
        EXPECT_TRUE(coat.key.endsWith(u'-' + QString::fromLatin1(written[index])))
            << written[index];
    }
}
