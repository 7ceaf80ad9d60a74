/*
 * Feeds hand-written bytes of V8's serialization format to a reader and compares the resulting
 * value tree, or the exact failure, with what is expected. Tables cover single values and broken
 * input; separate tests cover the limits on array length and nesting, and the position left after
 * a read. The last two tests turn to the value type itself: how it converts to moments and text,
 * and in which order it lists the objects inside it. Most of the data starts directly at a tag, so
 * the version headers matter just to the cases that carry them.
 */
#include "core/claudeapp/V8Reader.h"

#include "support/Bytes.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace purrlot;
using test::bytes;
using Kind = V8Reader::Failure::Kind;

namespace {

// Reads one value at nesting depth 0, starting at the given position. Bytes after that value are
// not looked at, so a case that must end exactly with its data has to check the reader's index
// itself.
Result<V8Value, V8Reader::Failure> read(const QByteArray& data, qsizetype at = 0)
{
    V8Reader reader(data, at);
    return reader.readValue(0);
}

V8Value str(const char* text)
{
    return V8Value::string(QString::fromUtf8(text));
}

// Writes a one-byte string: tag, length, text. The length takes a single byte, so the text must
// stay shorter than 128 bytes; from there on a varint needs a second one.
QByteArray oneByte(const QByteArray& text)
{
    return bytes({'"', int(text.size())}) + text;
}

} // namespace

TEST(V8Reader, PayloadStart)
{
    // A header is 0xFF and a version byte. One header puts the object tag at 2, and two in a row
    // put it at 4. An object tag with nothing behind it, or data that does not begin with 0xFF,
    // gives no start.
    EXPECT_EQ(V8Reader::payloadStart(bytes({0xFF, 0x0F, 0x6F, 0x7B, 0x00})), 2);
    EXPECT_EQ(V8Reader::payloadStart(bytes({0xFF, 0x11, 0xFF, 0x0F, 0x6F, 0x22})), 4);
    EXPECT_EQ(V8Reader::payloadStart(bytes({0xFF, 0x0F, 0x6F})), std::nullopt);
    EXPECT_EQ(V8Reader::payloadStart(bytes({0x01, 0x0F, 0x6F, 0x7B})), std::nullopt);

    // document() turns the missing start into a failure of its own kind, apart from the failures
    // met while reading a value.
    const auto none = V8Reader::document(bytes({0xFF, 0x0F, 0x6F}));
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().kind, Kind::noPayload);
}

TEST(V8Reader, DecodesValues)
{
    // This moment is 1,700,000,000 seconds after the epoch. The "date" case stores it as a
    // little-endian double of milliseconds, 1.7e12, while Date::fromUnix takes seconds.
    const QDateTime moment(QDate(2023, 11, 14), QTime(22, 13, 20), Qt::UTC);
    struct Case {
        const char* name;
        QByteArray data;
        V8Value expected;
    };
    // Signed integers are zigzag coded: 14 is 7, 3 is -2. The double key ending in 0x0C 0xC0 is
    // -3.5, hence "-3". The count after an object's closing tag includes dropped entries, so the
    // infinite key's object says 2 and yields one field. Arrays close with a property count and
    // the length again; named properties are read but not kept. The sparse array lists index 8
    // before index 1, and its values stay in that order. In the ten-byte varint nine bytes fill
    // bits 0 to 62, and the tenth sets bit 63, which makes the signed result the smallest one.
    const std::vector<Case> cases = {
        {"empty object", bytes({0x6F, 0x7B, 0x00}), V8Value::object({})},
        {"object behind version headers",
         bytes({0xFF, 0x11, 0xFF, 0x0F, 0x6F, 0x22, 0x01, 'a', 0x22, 0x01, 'b', 0x7B, 0x01}),
         V8Value::object({{"a", str("b")}})},
        {"repeated key keeps the first value",
         bytes({0x6F}) + oneByte("k") + oneByte("1") + oneByte("k") + oneByte("2") +
             bytes({0x7B, 0x02}),
         V8Value::object({{"k", str("1")}})},
        {"integer key", bytes({0x6F, 'I', 14, 'T', 0x7B, 0x01}),
         V8Value::object({{"7", V8Value::boolean(true)}})},
        {"number key truncated toward zero",
         bytes({0x6F, 'N', 0, 0, 0, 0, 0, 0, 0x0C, 0xC0, '0', 0x7B, 0x01}),
         V8Value::object({{"-3", V8Value::null()}})},
        {"infinite number key is dropped",
         bytes({0x6F, 'N', 0, 0, 0, 0, 0, 0, 0xF0, 0x7F, '0'}) + oneByte("a") +
             bytes({'F', 0x7B, 0x02}),
         V8Value::object({{"a", V8Value::boolean(false)}})},
        {"null key is dropped, its value read", bytes({0x6F, '0', 'T', 0x7B, 0x01}),
         V8Value::object({})},
        {"two-byte string with padding before it in an object",
         bytes({0x6F}) + oneByte("t") +
             bytes({0x00, 'c', 0x04, 0xE9, 0x00, 0x3A, 0x26, 0x7B, 0x01}),
         V8Value::object({{"t", V8Value::string(QString::fromUtf8("é☺"))}})},
        {"unpaired surrogate is repaired", bytes({'c', 0x04, 0x00, 0xD8, 'a', 0x00}),
         V8Value::string(QString::fromUtf8("\xEF\xBF\xBD"
                                           "a"))},
        {"latin-1 string", bytes({'"', 0x02, 0xE9, 'x'}), V8Value::string(QString::fromUtf8("éx"))},
        {"utf-8 string", bytes({'S', 0x03, 0xE2, 0x98, 0xBA}),
         V8Value::string(QString::fromUtf8("☺"))},
        {"negative zigzag integer", bytes({'I', 0x03}), V8Value::integer(-2)},
        {"unsigned integer", bytes({'U', 0x80, 0x01}), V8Value::integer(128)},
        {"date", bytes({'D', 0, 0, 0x80, 0x56, 0xFE, 0xBC, 0x78, 0x42}),
         V8Value::date(Date::fromUnix(double(moment.toSecsSinceEpoch())))},
        {"invalid date has no moment", bytes({'D', 0, 0, 0, 0, 0, 0, 0xF8, 0x7F}),
         V8Value::undefined()},
        {"wrappers", bytes({'A', 0x03, 'y', 'x', 's', '"', 0x01, 'q', '$', 0x00, 0x03}),
         V8Value::array({V8Value::boolean(true), V8Value::boolean(false), str("q")})},
        {"dense array with hole and a property",
         bytes({'A', 0x02, '-', '_'}) + oneByte("p") + bytes({'T', '$', 0x01, 0x02}),
         V8Value::array({V8Value::undefined(), V8Value::undefined()})},
        {"sparse array keeps values in order",
         bytes({'a', 0x09, 'I', 0x10, '0', 'I', 0x02, 'T', '@', 0x02, 0x09}),
         V8Value::array({V8Value::null(), V8Value::boolean(true)})},
        {"map alternates keys and values", bytes({';', 'I', 0x02, '"', 0x01, 'x', ':', 0x02}),
         V8Value::array({V8Value::integer(1), str("x")})},
        {"set", bytes({'\'', 'T', 'F', ',', 0x02}),
         V8Value::array({V8Value::boolean(true), V8Value::boolean(false)})},
        {"reference", bytes({'^', 0x05}), V8Value::reference(5)},
        {"buffer, big integer and regular expression are opaque",
         bytes({'A', 0x03, 'B', 0x02, 1,   2,   'Z',  0x10, 1,    2,   3,    4,
                5,   6,    7,   8,    'R', '"', 0x01, 'x',  0x01, '$', 0x00, 0x03}),
         V8Value::array({V8Value::opaque(), V8Value::opaque(), V8Value::opaque()})},
        {"ten-byte varint sets bit 63",
         bytes({'U', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         V8Value::integer(std::numeric_limits<std::int64_t>::min())},
    };
    for (const Case& c : cases) {
        const auto start = V8Reader::payloadStart(c.data);
        // Data with a version header is read from behind it; the other cases begin at their first
        // tag and are read from 0, whatever payloadStart says of them.
        const auto result = read(c.data, c.data.startsWith('\xFF') && start ? *start : 0);
        ASSERT_TRUE(result.ok()) << c.name << " kind " << int(result.error().kind);
        EXPECT_EQ(result.value(), c.expected) << c.name;
    }
}

TEST(V8Reader, Failures)
{
    const QByteArray tooLong = bytes({'A', 0xC0, 0x84, 0x3D}); // 1,000,000
    struct Case {
        const char* name;
        QByteArray data;
        V8Reader::Failure expected;
    };
    // An unknown tag is reported with its value and its place: 0x56 stands at 2, after the array
    // tag and its length. A varint may have ten bytes, so a tenth that still has its continuation
    // bit set (0x81) is malformed. The "huge length" is a well-formed varint with all 64 bits set,
    // and must be treated as running past the data; taken as a signed number it would be -1.
    const std::vector<Case> cases = {
        {"odd two-byte string",
         bytes({'c', 0x03, 'a', 0, 'b'}),
         {Kind::malformed, 0, 0, "odd two-byte string"}},
        {"array too long", tooLong, {Kind::malformed, 0, 0, "array too long"}},
        {"varint too long",
         bytes({'U', 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x81}),
         {Kind::malformed, 0, 0, "varint too long"}},
        {"unknown tag", bytes({'A', 0x01, 0x56}), {Kind::unknownTag, 0x56, 2, {}}},
        {"ends inside an object", bytes({0x6F}) + oneByte("a"), {Kind::ended, 0, 0, {}}},
        {"ends in padding", bytes({0x6F, 0x00, 0x00}), {Kind::ended, 0, 0, {}}},
        {"string longer than the data", bytes({'"', 0x05, 'a'}), {Kind::ended, 0, 0, {}}},
        {"huge length",
         bytes({'B', 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         {Kind::ended, 0, 0, {}}},
        {"empty", {}, {Kind::ended, 0, 0, {}}},
    };
    for (const Case& c : cases) {
        const auto result = read(c.data);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_EQ(result.error(), c.expected) << c.name;
    }
}

TEST(V8Reader, LongestAcceptedArrayIsRead)
{
    QByteArray data = bytes({'A', 0xBF, 0x84, 0x3D}); // 999,999
    // Each '0' is a whole null value in one byte, so this fills the array exactly. One element
    // more is the length that the Failures test expects to be refused.
    data.append(QByteArray(999'999, '0'));
    data.append(bytes({'$', 0x00, 0xBF, 0x84, 0x3D}));
    const auto result = read(data);
    // elements() gives a pointer, null for values that are not arrays, so success has to be
    // settled before it is followed.
    ASSERT_TRUE(result.ok());
    ASSERT_EQ(result.value().elements()->size(), 999'999u);
    EXPECT_EQ(result.value().elements()->back(), V8Value::null());
}

TEST(V8Reader, NestingIsBounded)
{
    // Wraps inner in arrays of one element. Each level needs both its opening and its closing
    // bytes: one level gives 'A' 1, inner, '$' 0 1.
    auto nested = [](int levels, const QByteArray& inner) {
        QByteArray data;
        for (int i = 0; i < levels; ++i) {
            data.append(bytes({'A', 0x01}));
        }
        data.append(inner);
        for (int i = 0; i < levels; ++i) {
            data.append(bytes({'$', 0x00, 0x01}));
        }
        return data;
    };
    // 63 arrays around an empty one: 64 levels.
    EXPECT_TRUE(read(nested(63, bytes({'A', 0x00, '$', 0x00, 0x00}))).ok());
    // The 64 arrays take up the permitted levels, and the number inside them would be the 65th. It
    // holds nothing itself, but is still refused: depth counts for plain values too.
    const auto deeper = read(nested(64, bytes({'N', 0, 0, 0, 0, 0, 0, 0, 0})));
    ASSERT_FALSE(deeper.ok());
    EXPECT_EQ(deeper.error().kind, Kind::tooDeep);
    // Each 's' wraps one more value and takes a single byte, so small data can ask for 100,000
    // levels. Wrappers therefore have to count towards the bound just as arrays do.
    const auto hostile = read(QByteArray(100'000, 's') + bytes({'0'}));
    ASSERT_FALSE(hostile.ok());
    EXPECT_EQ(hostile.error().kind, Kind::tooDeep);
}

TEST(V8Reader, LeavesThePositionAfterTheValue)
{
    V8Reader reader(bytes({'T', 'F'}), 0);
    ASSERT_TRUE(reader.readValue().ok());
    // 'T' is complete in one byte, so the index stops at the 'F', where a next read would begin.
    EXPECT_EQ(reader.index(), 1);
}

TEST(V8Value, Accessors)
{
    const Date expected = Date::fromUnix(1700000000.0);
    // A double is taken as milliseconds since the epoch. The same count as an integer gives no
    // moment, so the kind of the value decides, not its size.
    EXPECT_EQ(V8Value::number(1.7e12).moment(), expected);
    EXPECT_EQ(V8Value::integer(1'700'000'000'000).moment(), std::nullopt);
    EXPECT_EQ(V8Value::number(std::numeric_limits<double>::quiet_NaN()).moment(), std::nullopt);
    EXPECT_EQ(V8Value::date(expected).moment(), expected);
    EXPECT_EQ(str("2023-11-14T22:13:20Z").moment(), expected);
    EXPECT_EQ(str("2023-11-14T22:13:20.250Z").moment(), expected + 0.25);
    // 23:13:20 one hour ahead of UTC is 22:13:20 UTC, the same moment as above.
    EXPECT_EQ(str("2023-11-14T23:13:20+0100").moment(), expected);
    // A text needs a date, a time and a zone, must name a day that exists and may have nothing
    // after the zone; failing one of these it gives no moment.
    for (const char* bad : {"", "yesterday", "2023-11-14", "2023-11-14T22:13:20",
                            "2023-02-30T22:13:20Z", "2023-11-14T22:13:20Zx"}) {
        EXPECT_EQ(str(bad).moment(), std::nullopt) << bad;
    }
    EXPECT_TRUE(V8Value::boolean(true).isTrue());
    EXPECT_FALSE(str("true").isTrue());
    EXPECT_EQ(str("x").text(), QStringLiteral("x"));
    EXPECT_EQ(V8Value::null().text(), std::nullopt);
    // Asking for the parts of another kind gives a null pointer, not an empty container, so
    // callers have to test it before use.
    EXPECT_EQ(str("x").fields(), nullptr);
    EXPECT_EQ(str("x").elements(), nullptr);
}

TEST(V8Value, AllObjectsListsOuterBeforeInner)
{
    const V8Value inner = V8Value::object({{"id", str("inner")}});
    const V8Value deepest = V8Value::object({{"id", str("deepest")}});
    const V8Value outer =
        V8Value::object({{"list", V8Value::array({inner, V8Value::object({{"x", deepest}})})},
                         {"ref", V8Value::reference(1)}});
    const auto objects = outer.allObjects();
    // The four are the outer object, inner, the unnamed object holding "x", and deepest. The
    // reference adds none, as it is not followed.
    ASSERT_EQ(objects.size(), 4u);
    // Compares addresses: the list points into the outer value and copies nothing, so the value
    // has to outlive it.
    EXPECT_EQ(objects.front(), outer.fields());
    // Compares contents and not addresses, and gives the first match, or -1 if there is none.
    auto indexOf = [&](const V8Value& v) {
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (*objects[i] == *v.fields()) {
                return int(i);
            }
        }
        return -1;
    };
    // Document order: the outer object, the array's first element, then the second and
    // what it holds.
    EXPECT_EQ(indexOf(inner), 1);
    EXPECT_EQ(indexOf(deepest), 3);
    // Arrays are walked through at any depth shown here but are not listed themselves, so the one
    // object is the sole entry.
    EXPECT_EQ(V8Value::array({V8Value::array({inner})}).allObjects().size(), 1u);
}
