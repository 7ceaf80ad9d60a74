#include "core/base/IsoTimestamp.h"

#include <QString>
#include <gtest/gtest.h>

using namespace purrlot;

namespace {

// 2025-10-09T08:00:00Z
constexpr double base = 1759996800.0;

// The text's UTF-8 bytes, read with nothing decoded, give what the text gives.
OptionalDate fromBytes(const char16_t* text)
{
    return IsoTimestamp::parse(QByteArrayView(QString::fromUtf16(text).toUtf8()));
}

} // namespace

TEST(IsoTimestamp, AcceptsEveryZoneFormAndOptionalFraction)
{
    struct Case {
        const char16_t* text;
        double unix;
    };
    const Case cases[] = {
        {u"2025-10-09T08:00:00Z", base},
        {u"2025-10-09T08:00:00.000Z", base},
        {u"2025-10-09T08:00:00.5Z", base + 0.5},
        {u"2025-10-09T08:00:00.123456789Z", base + 0.123456789},
        {u"2025-10-09T10:00:00+02:00", base},
        {u"2025-10-09T10:00:00+0200", base},
        {u"2025-10-09T10:00:00.250+02:00", base + 0.25},
        {u"2025-10-09T03:30:00-04:30", base},
        {u"2024-02-29T00:00:00Z", 1709164800.0},
        {u"1970-01-01T00:00:00Z", 0.0},
        {u"1969-12-31T23:59:59Z", -1.0},
    };
    for (const Case& c : cases) {
        const OptionalDate date = IsoTimestamp::parse(c.text);
        ASSERT_TRUE(date.has_value()) << QString::fromUtf16(c.text).toStdString();
        EXPECT_NEAR(date->toUnix(), c.unix, 1e-6) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(fromBytes(c.text), date) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(IsoTimestamp, RejectsWhatIsNotStrictlyADateTimeWithZone)
{
    const char16_t* rejected[] = {
        u"",
        u"2025-10-09T08:00:00",       // no zone
        u"2025-10-09 08:00:00Z",      // space for T
        u"2025-10-09t08:00:00z",      // lower case
        u"2025-10-09T08:00Z",         // no seconds
        u"2025-10-09T08:00:00.Z",     // point without digits
        u"2025-10-09T08:00:00+2:00",  // one-digit offset
        u"2025-10-09T08:00:00+02",    // offset without minutes
        u"2025-10-09T08:00:00+02:0",  // cut offset
        u"2025-10-09T08:00:00+24:00", // offset out of range
        u"2025-10-09T08:00:00Z ",     // trailing text
        u" 2025-10-09T08:00:00Z",     // leading text
        u"2025-13-09T08:00:00Z",      // month
        u"2025-02-29T08:00:00Z",      // not a leap year
        u"2025-10-32T08:00:00Z",      // day
        u"2025-10-09T24:00:00Z",      // hour
        u"2025-10-09T08:60:00Z",      // minute
        u"2025-10-09T08:00:60Z",      // second
        u"+2025-10-09T08:00:00Z",     // sign
        u"２０２５-10-09T08:00:00Z",  // non-ASCII digits
        u"2025-10-09T08:00:00\u00e9", // a letter of more than one UTF-8 byte for the zone
        u"2025-10-09T08:00:00Z\u00e9",
        u"2025-10-09T08:00:00.5+02:00x",
    };
    for (const char16_t* text : rejected) {
        EXPECT_FALSE(IsoTimestamp::parse(text).has_value())
            << QString::fromUtf16(text).toStdString();
        EXPECT_FALSE(fromBytes(text).has_value()) << QString::fromUtf16(text).toStdString();
    }
}
