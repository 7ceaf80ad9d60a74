/*
 * Checks a scanner that finds V8 strings in raw bytes without parsing the structure around them.
 * scan() yields tokens that hold positions only, so each later step, be it text(), is() or
 * value(), needs the same bytes again. The tests go from single tokens to key and value pairs,
 * then to dates stored as doubles, and end with the bounds on time and token count that large
 * input must keep to.
 */
#include "core/claudeapp/V8Strings.h"

#include "support/Bytes.h"

#include <chrono>
#include <cstring>
#include <gtest/gtest.h>

using namespace purrlot;
using test::bytes;
using V8Strings::Token;

namespace {

// Gives nine bytes, the tag and the double in the machine's own byte order. On a little-endian
// machine 1.7e12 becomes 00 00 80 56 FE BC 78 42 after the tag.
QByteArray doubleBytes(char tag, double value)
{
    QByteArray out(1, tag);
    char raw[8];
    std::memcpy(raw, &value, 8);
    out.append(raw, 8);
    return out;
}

} // namespace

TEST(V8Strings, Scan)
{
    struct Case {
        const char* name;
        QByteArray data;
        std::vector<Token> tokens;
        std::vector<QString> texts;
    };
    // 0x80 0x20 is a varint for 32 * 128 = 4,096, the longest length accepted. With one tag byte
    // and two length bytes its token ends at 4,099. The next line declares 4,097 and must yield
    // nothing.
    QByteArray longest = bytes({'"', 0x80, 0x20}) + QByteArray(4096, 'a');
    QByteArray tooLong = bytes({'"', 0x81, 0x20}) + QByteArray(4097, 'a');
    // The outer string declares 0x23 = 35 bytes: the two of the inner header and 33 letters. The
    // inner one declares 0x21 = 33, so both end at 37.
    QByteArray overlapping = bytes({0x22, 0x23, 0x22, 0x21}) + QByteArray(33, 'a');
    // A token lists the tag's place, the end, the size of tag plus length, and whether the text is
    // two-byte. The third is relative to the tag: the inner overlapping token starts at 2 and its
    // text at 4. A rejected string does not hide those inside it, so in "inner odd, outer
    // unprintable" both have to fail for their own reasons: the outer holds 0x03, the inner has an
    // odd length.
    const std::vector<Case> cases = {
        {"one-byte", bytes({0x22, 0x03, 'f', 'o', 'o'}), {{0, 5, 2, false}}, {"foo"}},
        {"two-byte", bytes({0x63, 0x04, 'h', 0, 'i', 0}), {{0, 6, 2, true}}, {"hi"}},
        {"odd two-byte length", bytes({0x63, 0x03, 'h', 0, 'i'}), {}, {}},
        {"length zero", bytes({0x22, 0x00}), {}, {}},
        {"length 4,097", tooLong, {}, {}},
        {"length 4,096", longest, {{0, 4099, 3, false}}, {QString(4096, u'a')}},
        {"unprintable byte", bytes({0x22, 0x02, 'A', 0x07}), {}, {}},
        {"tab is printable", bytes({0x22, 0x02, 'A', 0x09}), {{0, 4, 2, false}}, {"A\t"}},
        {"overlapping tokens",
         overlapping,
         {{0, 37, 2, false}, {2, 37, 2, false}},
         {QStringLiteral("\"!") + QString(33, u'a'), QString(33, u'a')}},
        {"inner odd, outer unprintable", bytes({0x22, 0x05, 0x63, 0x03, 0x61, 0x62, 0x63}), {}, {}},
        {"tag in the last byte", bytes({'x', 0x22}), {}, {}},
        {"varint of six bytes", bytes({0x22, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 'a'}), {}, {}},
        {"unprintable two-byte unit", bytes({0x63, 0x04, 'h', 0, 0x85, 0}), {}, {}},
        {"surrogates pass and are repaired",
         bytes({0x63, 0x04, 0x00, 0xD8, 'a', 0}),
         {{0, 6, 2, true}},
         {QStringLiteral("\uFFFDa")}},
    };
    for (const Case& c : cases) {
        const auto tokens = V8Strings::scan(c.data);
        EXPECT_EQ(tokens, c.tokens) << c.name;
        // Bounded by both lists, since the comparison above lets the test go on even when their
        // sizes differ.
        for (std::size_t i = 0; i < tokens.size() && i < c.texts.size(); ++i) {
            EXPECT_EQ(tokens[i].text(c.data), c.texts[i]) << c.name;
        }
    }
}

TEST(V8Strings, TwoByteTextRepairsOnlyUnpairedSurrogates)
{
    // Units are stored low byte first: 3D D8 08 DC is D83D DC08, the pair for U+1F408. After two
    // highs the first is replaced and the second still joins the low one. An odd last byte is no
    // whole unit and is dropped.
    const struct {
        const char* name;
        QByteArray data;
        QString expected;
    } cases[] = {
        {"pair", bytes({0x3D, 0xD8, 0x08, 0xDC}), QString::fromUtf8("\U0001F408")},
        {"low alone", bytes({0x08, 0xDC, 'a', 0}), QStringLiteral("\uFFFDa")},
        {"high at the end", bytes({'a', 0, 0x3D, 0xD8}), QStringLiteral("a\uFFFD")},
        {"two highs", bytes({0x3D, 0xD8, 0x3D, 0xD8, 0x08, 0xDC}),
         QStringLiteral("\uFFFD") + QString::fromUtf8("\U0001F408")},
        {"odd last byte", bytes({'h', 0, 'i'}), QStringLiteral("h")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(V8Strings::twoByteText(c.data), c.expected) << c.name;
}

TEST(V8Strings, ValueAfterKey)
{
    // key "k" at 0..3; a value right after it, or after V8's padding before two-byte text.
    const QByteArray direct = bytes({0x22, 0x01, 'k', 0x22, 0x01, 'v'});
    // The key ends at 3. One zero byte there moves the tag to 4 and the text to 6, an even
    // position.
    const QByteArray padded = bytes({0x22, 0x01, 'k', 0x00, 0x63, 0x02, 0xE9, 0x00});
    const QByteArray gap = bytes({0x22, 0x01, 'k', 'x', 0x22, 0x01, 'v'});
    const QByteArray none = bytes({0x22, 0x01, 'k'});
    struct Case {
        const char* name;
        QByteArray data;
        std::optional<QString> expected;
    };
    for (const Case& c : std::vector<Case>{{"direct", direct, QStringLiteral("v")},
                                           {"padded", padded, QString::fromUtf8("é")},
                                           {"other byte between", gap, std::nullopt},
                                           {"nothing after", none, std::nullopt}}) {
        const auto tokens = V8Strings::scan(c.data);
        // The next lines use tokens[0], so an empty list has to end the test here.
        ASSERT_FALSE(tokens.empty()) << c.name;
        ASSERT_TRUE(tokens[0].is(c.data, "k")) << c.name;
        EXPECT_EQ(V8Strings::value(tokens[0], tokens, 0, c.data), c.expected) << c.name;
    }
}

TEST(V8Strings, ValuesInV8sOwnBytes)
{
    // v8.serialize({emoji: "cat 🐈 and ünïcödé", a: "x", t: "Ελληνικά"}): V8 pads the last
    // value with 0x00 so that its two-byte text starts at an even position.
    const QByteArray data =
        QByteArray::fromHex("ff0f6f2205656d6f6a69632463006100740020003dd808dc200061006e006400200"
                            "0fc006e00ef006300f6006400e90022016122017822017400631095"
                            "03bb03bb03b703bd03b903ba03ac037b03");
    const auto tokens = V8Strings::scan(data);
    // Takes the first token equal to the key, and passes its index along so that value() knows
    // where in the list the key stands.
    auto valueOf = [&](QByteArrayView key) -> std::optional<QString> {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            if (tokens[i].is(data, key)) {
                return V8Strings::value(tokens[i], tokens, i, data);
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(valueOf("emoji"), QString::fromUtf8("cat 🐈 and ünïcödé"));
    EXPECT_EQ(valueOf("a"), QStringLiteral("x"));
    // The key "t" ends at 57. Without padding the text would start at 59; the zero byte moves it
    // to 60.
    EXPECT_EQ(valueOf("t"), QString::fromUtf8("Ελληνικά"));
}

TEST(V8Strings, IsComparesWithoutDecoding)
{
    const QByteArray data = bytes({0x63, 0x04, 'i', 0, 'd', 0, 0x22, 0x02, 'i', 'd'});
    const auto tokens = V8Strings::scan(data);
    ASSERT_EQ(tokens.size(), 2u);
    // The same key matches in both encodings. A key that is just the beginning of the text, or
    // differs in its last letter, does not.
    EXPECT_TRUE(tokens[0].is(data, "id"));
    EXPECT_TRUE(tokens[1].is(data, "id"));
    EXPECT_FALSE(tokens[1].is(data, "i"));
    EXPECT_FALSE(tokens[0].is(data, "ie"));
}

TEST(V8Strings, Date)
{
    const Date expected = Date::fromUnix(1700000000.0);
    EXPECT_EQ(V8Strings::date(doubleBytes('N', 1.7e12), 0), expected);
    EXPECT_EQ(V8Strings::date(doubleBytes('D', 1.7e12), 0), expected);
    // Zero bytes before the tag are passed over, as with padded strings.
    EXPECT_EQ(V8Strings::date(QByteArray(2, 0) + doubleBytes('D', 1.7e12), 0), expected);
    // This value and the next are outside the accepted range, while 1.7e12 between them is inside.
    EXPECT_EQ(V8Strings::date(doubleBytes('N', 1577836800000.0), 0), std::nullopt);
    EXPECT_EQ(V8Strings::date(doubleBytes('N', 4102444800000.0), 0), std::nullopt);
    EXPECT_EQ(V8Strings::date(doubleBytes('N', -1.7e12), 0), std::nullopt);
    EXPECT_EQ(V8Strings::date(doubleBytes('N', std::numeric_limits<double>::infinity()), 0),
              std::nullopt);
    // NaN compares false with both ends of a range, so a check that merely rejects values below or
    // above would let it through.
    EXPECT_EQ(V8Strings::date(doubleBytes('N', std::numeric_limits<double>::quiet_NaN()), 0),
              std::nullopt);
    EXPECT_EQ(V8Strings::date(doubleBytes('I', 1.7e12), 0), std::nullopt);
    // Eight bytes are the tag and seven of the double's eight. The two lines after it ask at the
    // end of the data and before its start, and must get nothing instead of a read out of bounds.
    EXPECT_EQ(V8Strings::date(doubleBytes('N', 1.7e12).left(8), 0), std::nullopt);
    EXPECT_EQ(V8Strings::date(doubleBytes('N', 1.7e12), 9), std::nullopt);
    EXPECT_EQ(V8Strings::date(doubleBytes('N', 1.7e12), -1), std::nullopt);
}

TEST(V8Strings, HostileBytesStayCheap)
{
    // Every third byte starts a printable string of about 1,300 bytes that overlaps the
    // next ones: a megabyte of this must scan in linear time and keep only positions.
    QByteArray hostile;
    while (hostile.size() < 1024 * 1024) {
        hostile.append(bytes({0x22, 0xA0, 0x0A}));
    }
    const auto started = std::chrono::steady_clock::now();
    const auto tokens = V8Strings::scan(hostile);
    const auto took = std::chrono::steady_clock::now() - started;
    // The loop makes 349,526 triples, and those in about the last 1,300 bytes declare more than is
    // left. The bound leaves room below that, yet fails if most of the overlapping strings were
    // skipped.
    EXPECT_GT(tokens.size(), 300'000u);
    // 0xA0 0x0A is 0x20 + 10 * 128 = 1,312 bytes. Checking each string afresh would visit some 458
    // million bytes for this one megabyte.
    EXPECT_EQ(tokens[0].end - tokens[0].start(), 0x20u + 1280u);
    EXPECT_LT(took, std::chrono::seconds(2));
}

TEST(V8Strings, TokenCountIsCapped)
{
    QByteArray many;
    // Exactly the room for three bytes per token and the 100 tokens beyond the cap.
    many.reserve(3 * qsizetype(V8Strings::maxTokens) + 300);
    for (std::size_t i = 0; i < V8Strings::maxTokens + 100; ++i) {
        many.append("\x22\x01\x41", 3);
    }
    const auto tokens = V8Strings::scan(many);
    ASSERT_EQ(tokens.size(), V8Strings::maxTokens);
    // The tokens stand three bytes apart, so the last one kept being at 3 * (maxTokens - 1) shows
    // that the first ones stay and the surplus at the end is dropped.
    EXPECT_EQ(tokens.back().tagStart, 3 * (V8Strings::maxTokens - 1));
}
