#pragma once

#include <QtGlobal>
#include <compare>
#include <limits>
#include <optional>

namespace purrlot {

// One instant, as seconds (with fraction) since 2001-01-01 00:00:00 UTC: the reference date
// our store files use. Every date in the program is this type; conversions from other tools'
// clocks (milliseconds since 1970, ISO text) happen where their files are read.
struct Date {
    double seconds = 0;

    // Seconds between 1970-01-01 and 2001-01-01.
    static constexpr double unixOffset = 978307200.0;

    static constexpr Date fromUnix(double unixSeconds) { return Date{unixSeconds - unixOffset}; }
    static constexpr Date fromUnixMillis(double millis) { return fromUnix(millis / 1000.0); }
    constexpr double toUnix() const { return seconds + unixOffset; }

    // Far past and far future as finite values (0001-01-01 and 4001-01-01), so that they
    // survive a JSON round trip and compare like any other date.
    static constexpr Date distantPast() { return Date{-63114076800.0}; }
    static constexpr Date distantFuture() { return Date{63113904000.0}; }

    // The wall clock. Logic that needs "now" takes it as an argument instead.
    static Date now();

    constexpr Date operator+(double delta) const { return Date{seconds + delta}; }
    constexpr Date operator-(double delta) const { return Date{seconds - delta}; }
    constexpr double operator-(Date other) const { return seconds - other.seconds; }

    constexpr bool operator==(const Date&) const = default;
    constexpr auto operator<=>(const Date&) const = default;
};

using OptionalDate = std::optional<Date>;

// An optional date in the room of a date, for records kept of every session of a long history,
// where an optional's flag and padding double it: none is held as a NaN, which no date is.
// Reads and is set like an OptionalDate, so a record's field can be either.
class MaybeDate {
public:
    constexpr MaybeDate() = default;
    constexpr MaybeDate(std::nullopt_t) {}
    constexpr MaybeDate(Date date) : m_date(date) {}
    constexpr MaybeDate(const OptionalDate& date) : m_date(date ? *date : none()) {}

    constexpr explicit operator bool() const { return has_value(); }
    constexpr bool has_value() const { return m_date.seconds == m_date.seconds; } // not NaN
    constexpr const Date& operator*() const { return m_date; }
    constexpr const Date* operator->() const { return &m_date; }
    Date value() const
    {
        if (!has_value())
            throw std::bad_optional_access();
        return m_date;
    }
    constexpr Date value_or(Date otherwise) const { return has_value() ? m_date : otherwise; }
    constexpr void reset() { m_date = none(); }
    constexpr OptionalDate get() const { return has_value() ? OptionalDate(m_date) : std::nullopt; }
    constexpr operator OptionalDate() const { return get(); }

    friend constexpr bool operator==(const MaybeDate& a, const MaybeDate& b)
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a.m_date == b.m_date);
    }
    friend constexpr bool operator==(const MaybeDate& a, const OptionalDate& b)
    {
        return a == MaybeDate(b);
    }
    friend constexpr bool operator==(const MaybeDate& a, Date b) { return a == MaybeDate(b); }
    friend constexpr bool operator==(const MaybeDate& a, std::nullopt_t) { return !a.has_value(); }

private:
    static constexpr Date none() { return Date{std::numeric_limits<double>::quiet_NaN()}; }

    Date m_date = none();
};

} // namespace purrlot
