#pragma once

#include <QtGlobal>
#include <compare>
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

} // namespace purrlot
