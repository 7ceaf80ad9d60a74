/*
 * Checks a Snappy block decoder from two sides. Blocks written out byte by byte pin down tags,
 * lengths, offsets and the exact failure reported, while blocks packed by the snappy library must
 * come back equal to the text they were made from. A last test is about ownership: it keeps
 * decoded outputs alive across later decodes, failed ones among them, and compares their bytes
 * again. The generators have fixed seeds, so a round that fails will fail again on the next run.
 */
#include "core/claudeapp/Snappy.h"

#include "support/Bytes.h"

#include <QByteArray>
#include <gtest/gtest.h>
#include <random>
#include <snappy.h>
#include <string>

using namespace purrlot;
using test::bytes;
using Kind = Snappy::Failure::Kind;

namespace {

// The size is passed along because packed data may hold zero bytes, at which a constructor taking
// just a pointer would stop.
QByteArray reference(const std::string& plain)
{
    std::string packed;
    snappy::Compress(plain.data(), plain.size(), &packed);
    return QByteArray(packed.data(), qsizetype(packed.size()));
}

// An ASSERT here leaves this helper and not the test that called it, so after a mismatch the
// caller goes on to its next round. The round trip also demands that the decoder took the whole
// block and no less.
void expectRoundTrip(const std::string& plain)
{
    const QByteArray packed = reference(plain);
    // Starts at a value no decode can report, so a count that was never written shows up as a
    // mismatch.
    qsizetype consumed = -1;
    const auto result = Snappy::decompress(packed, &consumed);
    ASSERT_TRUE(result.ok()) << "size " << plain.size();
    ASSERT_EQ(result.value().size(), qsizetype(plain.size()));
    ASSERT_EQ(std::string(result.value().constData(), plain.size()), plain);
    EXPECT_EQ(consumed, packed.size());
}

} // namespace

TEST(Snappy, EdgeCases)
{
    struct Case {
        const char* name;
        QByteArray input;
        std::optional<QByteArray> output;
        Snappy::Failure failure;
    };
    const Snappy::Failure truncated{Kind::truncated, 0, 0};
    const Snappy::Failure badOffset{Kind::badOffset, 0, 0};
    // The length preamble is a varint, lowest seven bits first: 0x20 shifted left by 21 is
    // 67,108,864, exactly 64 MiB. The next line sets the lowest bit too and so declares one byte
    // more.
    const QByteArray lengthAt64MiB = bytes({0x80, 0x80, 0x80, 0x20});
    const QByteArray lengthAbove64MiB = bytes({0x81, 0x80, 0x80, 0x20});
    // A tag's low two bits give its kind. For a literal (0) the upper six hold the length less
    // one: 0x10 is 4 shifted left by 2, so five bytes follow. Kind 1 is a copy of 4 to 11 bytes
    // with a one-byte offset: 0x11 means length 8, which with the literal 'z' before it makes
    // nine. Kind 2 has a two-byte offset: 0x0e copies four bytes from two back and turns "ab" into
    // "ababab". In a lengthMismatch the first number is the declared length, the second what the
    // block yields.
    const std::vector<Case> cases = {
        {"empty input", {}, std::nullopt, truncated},
        {"declared zero", bytes({0x00}), QByteArray(), {}},
        {"declared zero, trailing bytes unread", bytes({0x00, 0xff, 0x13}), QByteArray(), {}},
        {"preamble of five continued bytes", bytes({0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         std::nullopt, truncated},
        {"declared above 64 MiB", lengthAbove64MiB + bytes({0x00, 0x61}), std::nullopt, truncated},
        {"declared 64 MiB is decoded",
         lengthAt64MiB + bytes({0x00, 0x61}),
         std::nullopt,
         {Kind::lengthMismatch, 64 * 1024 * 1024, 1}},
        {"literal longer than declared",
         bytes({0x03, 0x10, 'a', 'b', 'c', 'd', 'e'}),
         std::nullopt,
         {Kind::lengthMismatch, 3, 5}},
        {"input ends short of declared",
         bytes({0x0a, 0x0c, 'a', 'b', 'c', 'd'}),
         std::nullopt,
         {Kind::lengthMismatch, 10, 4}},
        {"run of one byte", bytes({0x09, 0x00, 'z', 0x11, 0x01}), QByteArray(9, 'z'), {}},
        {"copy first", bytes({0x04, 0x01, 0x01}), std::nullopt, badOffset},
        {"copy with offset zero", bytes({0x05, 0x00, 'a', 0x01, 0x00}), std::nullopt, badOffset},
        {"copy reaching before the start", bytes({0x05, 0x00, 'a', 0x02, 0x02, 0x00}), std::nullopt,
         badOffset},
        {"long literal tag without its length byte", bytes({0x05, 0xf0}), std::nullopt, truncated},
        {"literal data cut short", bytes({0x05, 0x10, 'a', 'b'}), std::nullopt, truncated},
        {"two-byte offset cut short", bytes({0x05, 0x00, 'a', 0x02, 0x01}), std::nullopt,
         truncated},
        {"four-byte offset cut short", bytes({0x05, 0x00, 'a', 0x03, 0x01, 0x00, 0x00}),
         std::nullopt, truncated},
        {"long literal with a one-byte length",
         bytes({0x03, 0xf0, 0x02, 'x', 'y', 'z'}),
         QByteArray("xyz"),
         {}},
        {"copy of two-byte offset",
         bytes({0x06, 0x04, 'a', 'b', 0x0e, 0x02, 0x00}),
         QByteArray("ababab"),
         {}},
        {"bytes after a complete block are ignored",
         bytes({0x01, 0x00, 'q', 0x77, 0x77}),
         QByteArray("q"),
         {}},
    };
    for (const Case& c : cases) {
        const auto result = Snappy::decompress(c.input);
        // An empty QByteArray still counts as an output here, so "declared zero" must succeed with
        // no bytes; std::nullopt alone marks a case that has to fail.
        if (c.output) {
            ASSERT_TRUE(result.ok()) << c.name;
            EXPECT_EQ(result.value(), *c.output) << c.name;
        } else {
            ASSERT_FALSE(result.ok()) << c.name;
            EXPECT_EQ(result.error(), c.failure) << c.name;
        }
    }
}

TEST(Snappy, ReportsHowMuchInputTheBlockTook)
{
    qsizetype consumed = 0;
    ASSERT_TRUE(Snappy::decompress(bytes({0x01, 0x00, 'q', 0x77, 0x77}), &consumed).ok());
    // One byte of preamble, one literal tag and the 'q' make three; the two 0x77 behind them
    // belong to whatever follows the block.
    EXPECT_EQ(consumed, 3);
}

TEST(Snappy, OverlappingCopiesRepeatTheirPattern)
{
    // Every offset from 1 to 70 with every copy length, against the byte-by-byte rule.
    for (int offset = 1; offset <= 70; ++offset) {
        // 64 is the longest copy one tag can state, since its six length bits hold the length less
        // one.
        for (int length = 1; length <= 64; ++length) {
            QByteArray plain;
            for (int i = 0; i < offset; ++i) {
                // Adding i / 26 shifts each run of 26 letters by one: place 0 holds 'A' but place
                // 26 holds 'B'. A copy that starts 26 bytes off therefore gives different text.
                plain.append(char('A' + i % 26 + (i / 26)));
            }
            QByteArray block;
            const int total = offset + length;
            // Below 128 the total fits one varint byte. The largest here, 70 + 64 = 134, becomes
            // 0x86 0x01: the low seven bits (6) with the continuation bit, then 134 >> 7 = 1.
            if (total < 128) {
                block.append(char(total));
            } else {
                block.append(char(0x80 | (total & 0x7f)));
                block.append(char(total >> 7));
            }
            // Literals of up to 60 bytes keep their length in the tag. From 61 on the tag is 0xf0
            // and the length less one stands in a byte of its own.
            if (offset <= 60) {
                block.append(char((offset - 1) << 2));
            } else {
                block.append(char(0xf0));
                block.append(char(offset - 1));
            }
            // At this point plain holds just the seed of offset bytes, which goes into the block
            // as the literal; the loop below then grows it into the expected output.
            block.append(plain);
            // A copy with a two-byte offset, low byte first. This form is used even for small
            // offsets, as the shorter one cannot state lengths above 11.
            block.append(char(((length - 1) << 2) | 2));
            block.append(char(offset & 0xff));
            block.append(char(offset >> 8));
            for (int i = 0; i < length; ++i) {
                // The size grows with each append, so the loop soon reads bytes it has just
                // written. With offset 3 and length 5, "ABC" becomes "ABCABCAB".
                plain.append(plain.at(plain.size() - offset));
            }
            const auto result = Snappy::decompress(block);
            ASSERT_TRUE(result.ok()) << offset << " " << length;
            ASSERT_EQ(result.value(), plain) << offset << " " << length;
        }
    }
}

TEST(Snappy, MatchesTheReferenceOnRandomAndRepetitiveData)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = (round % 10 == 0) ? rng() % 200000 : rng() % 4000;
        std::string plain(size, '\0');
        switch (round % 4) {
        case 0: // noise: mostly literals
            for (char& c : plain) {
                c = char(rng());
            }
            break;
        case 1: // a small alphabet: many short copies
            for (char& c : plain) {
                c = char('a' + rng() % 3);
            }
            break;
        case 2: { // runs with short periods: overlapping copies
            std::size_t i = 0;
            while (i < size) {
                const std::size_t period = 1 + rng() % 9;
                const std::size_t run = 1 + rng() % 300;
                // k starts again at 0 with each run, so period 3 writes "012012...". The test on i
                // cuts the last run at the end of the buffer.
                for (std::size_t k = 0; k < run && i < size; ++k, ++i) {
                    plain[i] = char('0' + (k % period));
                }
            }
            break;
        }
        default: { // words repeated from far back: long offsets
            static const char* words[] = {"conversation", "uuid",   "\"title\"",
                                          "2025-03-01T",  "claude", "\x00\x01\xff",
                                          "message"};
            std::string text;
            while (text.size() < size) {
                text += words[rng() % 7];
                if (rng() % 5 == 0) {
                    text += char(rng());
                }
            }
            // The last word may run past the wanted size, so the text is cut back to it.
            plain = text.substr(0, size);
            break;
        }
        }
        expectRoundTrip(plain);
    }
}

TEST(Snappy, NeverAllocatesBeyondWhatTheInputCanProduce)
{
    // A preamble of 64 MiB followed by a single literal byte must fail quickly and cheaply.
    const auto result = Snappy::decompress(bytes({0x80, 0x80, 0x80, 0x20, 0x00, 'a'}));
    ASSERT_FALSE(result.ok());
    // The declared 64 MiB is within the limit, so decoding begins; the tag 0x00 then yields one
    // byte, and the failure reports that one as what it got.
    EXPECT_EQ(result.error().got, 1u);
}

TEST(Snappy, LiteralLengthsAboveFourGigabytesDoNotWrap)
{
    // A literal whose four length bytes say 4 GiB: far more than the input holds.
    const auto result = Snappy::decompress(bytes({0x05, 0xfc, 0xff, 0xff, 0xff, 0xff, 'a'}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().kind, Kind::truncated);
}

TEST(Snappy, ALargeOutputHeldByItsReaderIsNeverWrittenOver)
{
    // Outputs of a few MB, of one size: the next decode may reuse a buffer only once nothing
    // holds it.
    std::mt19937 random(7);
    // Both values draw from the same generator in turn, so besides their fill letter they differ
    // in the bytes scattered at every 97th place. A buffer written over by the other value is thus
    // noticed along its whole length.
    const auto value = [&](char fill) {
        std::string plain(3 * 1024 * 1024, fill);
        for (std::size_t i = 0; i < plain.size(); i += 97)
            plain[i] = char(random());
        return plain;
    };
    const std::string a = value('a'), b = value('b');
    const QByteArray packedA = reference(a), packedB = reference(b);

    const auto held = Snappy::decompress(packedA);
    ASSERT_TRUE(held.ok());
    for (int round = 0; round < 3; ++round) {
        const auto other = Snappy::decompress(packedB); // let go of at the end of each round
        ASSERT_TRUE(other.ok());
        EXPECT_EQ(std::string(other.value().constData(), b.size()), b);
        // A block that fails after writing part of its output.
        QByteArray broken = packedA;
        // chop() detaches broken from packedA, which stays whole for the decodes below. The
        // preamble still declares the full 3 MiB, so the decoder finds out about the missing end
        // only after it has begun writing.
        broken.chop(1000);
        EXPECT_FALSE(Snappy::decompress(broken).ok());
    }
    EXPECT_EQ(held.value().size(), qsizetype(a.size()));
    EXPECT_EQ(std::string(held.value().constData(), a.size()), a);

    // A reader that keeps the last value until it has the next, as the file cache does; each
    // value it keeps stays as decoded while the next one is written.
    QByteArray last = Snappy::decompress(packedA).value();
    // Round 0 decodes b while last still holds a, and the two swap roles from round to round.
    for (int round = 0; round < 6; ++round) {
        const std::string& next = round % 2 ? a : b;
        const std::string& kept = round % 2 ? b : a;
        QByteArray value = Snappy::decompress(reference(next)).value();
        EXPECT_EQ(std::string(last.constData(), std::size_t(last.size())), kept) << round;
        EXPECT_EQ(std::string(value.constData(), std::size_t(value.size())), next) << round;
        // Moving the new value in lets go of the old one, and not before both have been compared.
        last = std::move(value);
    }
    EXPECT_EQ(std::string(held.value().constData(), a.size()), a);
}
