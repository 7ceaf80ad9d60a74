#include "core/base/IsoTimestamp.h"

#include <cstdint>

namespace purrlot::IsoTimestamp {

namespace {

// Over UTF-16 text or UTF-8 bytes: every character the format allows is ASCII, the same
// value in both, and any other character or byte fails where it stands in either.
template <typename View> class Cursor {
public:
    explicit Cursor(View text) : m_text(text) {}

    bool atEnd() const { return m_pos == m_text.size(); }
    char16_t peek() const { return atEnd() ? u'\0' : unit(m_text[m_pos]); }

    bool take(char16_t c)
    {
        if (peek() != c || atEnd())
            return false;
        ++m_pos;
        return true;
    }

    // Exactly `count` ASCII digits.
    bool digits(int count, int& out)
    {
        int value = 0;
        for (int i = 0; i < count; ++i) {
            const char16_t c = peek();
            if (atEnd() || c < u'0' || c > u'9')
                return false;
            value = value * 10 + (c - u'0');
            ++m_pos;
        }
        out = value;
        return true;
    }

    // One or more digits after the decimal point, as a fraction of a second.
    bool fraction(double& out)
    {
        std::int64_t numerator = 0;
        std::int64_t denominator = 1;
        int count = 0;
        for (char16_t c = peek(); !atEnd() && c >= u'0' && c <= u'9'; c = peek()) {
            if (count < 9) { // beyond nanoseconds a double cannot tell the difference
                numerator = numerator * 10 + (c - u'0');
                denominator *= 10;
            }
            ++count;
            ++m_pos;
        }
        out = double(numerator) / double(denominator);
        return count > 0;
    }

private:
    static char16_t unit(QChar c) { return c.unicode(); }
    static char16_t unit(char c) { return char16_t(static_cast<unsigned char>(c)); }

    View m_text;
    qsizetype m_pos = 0;
};

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
std::int64_t daysFromCivil(int year, int month, int day)
{
    const std::int64_t y = month <= 2 ? year - 1 : year;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

template <typename View> OptionalDate parseFrom(View text)
{
    Cursor<View> c(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!c.digits(4, year) || !c.take(u'-') || !c.digits(2, month) || !c.take(u'-') ||
        !c.digits(2, day) || !c.take(u'T') || !c.digits(2, hour) || !c.take(u':') ||
        !c.digits(2, minute) || !c.take(u':') || !c.digits(2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;

    double fraction = 0;
    if (c.take(u'.') && !c.fraction(fraction))
        return std::nullopt;

    int offsetMinutes = 0;
    if (!c.take(u'Z')) {
        int sign = 0;
        if (c.take(u'+'))
            sign = 1;
        else if (c.take(u'-'))
            sign = -1;
        else
            return std::nullopt;
        int offsetHours = 0, offsetMins = 0;
        if (!c.digits(2, offsetHours))
            return std::nullopt;
        c.take(u':');
        if (!c.digits(2, offsetMins) || offsetHours > 23 || offsetMins > 59)
            return std::nullopt;
        offsetMinutes = sign * (offsetHours * 60 + offsetMins);
    }
    if (!c.atEnd())
        return std::nullopt;

    const std::int64_t days = daysFromCivil(year, month, day);
    const std::int64_t unixSeconds =
        days * 86400 + hour * 3600 + minute * 60 + second - std::int64_t(offsetMinutes) * 60;
    // Subtract the whole seconds first: a double near 2001 keeps the fraction exactly enough.
    return Date{double(unixSeconds - std::int64_t(Date::unixOffset)) + fraction};
}

} // namespace

OptionalDate parse(QStringView text)
{
    return parseFrom(text);
}

OptionalDate parse(QByteArrayView utf8)
{
    return parseFrom(utf8);
}

} // namespace purrlot::IsoTimestamp
