/*
 * Reads the kernel's memory figures out of two /proc texts and judges by them whether a reported
 * stall is a real shortage. Low available memory settles it at once; otherwise the growth of the
 * full-stall total since the last remembered reading decides. look() sets that starting point and
 * each stallIsShortage() moves it on. A figure that cannot be read stays absent throughout, never
 * zero.
 */
#include "core/system/MemoryShortage.h"

#include <QByteArray>
#include <algorithm>

namespace purrlot {

namespace {

// The lines of a /proc text, without copying it.
template <typename Line> void eachLine(QByteArrayView text, Line&& line)
{
    while (!text.isEmpty()) {
        const qsizetype end = text.indexOf('\n');
        line(end < 0 ? text : text.first(end));
        text = end < 0 ? QByteArrayView() : text.sliced(end + 1);
    }
}

std::optional<qint64> number(QByteArrayView digits)
{
    bool ok = false;
    // Fails on empty text, stray characters and overflow alike, so each of them gives an absent
    // figure.
    const qint64 value = QByteArray(digits.data(), digits.size()).toLongLong(&ok);
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

// "Name:   1234 kB"
std::optional<qint64> kilobytes(QByteArrayView meminfo, QByteArrayView name)
{
    std::optional<qint64> found;
    bool seen = false;
    eachLine(meminfo, [&](QByteArrayView line) {
        // The size test makes the index below it valid, and the colon rules out longer names that
        // merely begin with this one. The first matching line settles the search even when its
        // number is unreadable.
        if (seen || !line.startsWith(name) || line.size() <= name.size() ||
            line[name.size()] != ':')
            return;
        seen = true;
        QByteArrayView value = line.sliced(name.size() + 1).trimmed();
        if (const qsizetype space = value.indexOf(' '); space >= 0)
            value = value.first(space);
        found = number(value);
    });
    return found;
}

// "full avg10=0.00 avg60=0.00 avg300=0.00 total=1234"
std::optional<qint64> fullTotal(QByteArrayView pressure)
{
    std::optional<qint64> found;
    eachLine(pressure, [&](QByteArrayView line) {
        if (found || !line.startsWith("full "))
            return;
        const qsizetype at = line.indexOf(" total=");
        if (at < 0)
            return;
        found = number(line.sliced(at + 7).trimmed());
    });
    return found;
}

} // namespace

MemoryShortage::Reading MemoryShortage::Reading::of(QByteArrayView meminfo,
                                                    QByteArrayView pressure, double at)
{
    Reading reading;
    reading.totalKB = kilobytes(meminfo, "MemTotal");
    reading.availableKB = kilobytes(meminfo, "MemAvailable");
    reading.fullStallMicroseconds = fullTotal(pressure);
    reading.at = at;
    return reading;
}

std::optional<MemoryShortage::Level> MemoryShortage::level(const Reading& reading)
{
    if (!reading.totalKB || !reading.availableKB || *reading.totalKB <= 0)
        return std::nullopt;
    // Critical goes first because such a reading would also pass the test for low. With 16,000,000
    // kB in total, critical is below 800,000 and low below 1,600,000; exactly a tenth is still
    // enough.
    if (*reading.availableKB * 20 < *reading.totalKB)
        return Level::critical;
    if (*reading.availableKB * 10 < *reading.totalKB)
        return Level::low;
    return Level::enough;
}

void MemoryShortage::look(const Reading& reading)
{
    m_last = reading;
}

bool MemoryShortage::stallIsShortage(const Reading& reading)
{
    const std::optional<Reading> last = m_last;
    // Replaced before any return, so the next report is measured from this one whatever the
    // answer.
    m_last = reading;
    const std::optional<Level> available = level(reading);
    if (available && *available != Level::enough)
        return true;
    if (reading.fullStallMicroseconds && last && last->fullStallMicroseconds) {
        // As much stalling as the trigger waits for, and at its pace at least: a stall of
        // 150 ms spread over a quiet hour is no shortage.
        const qint64 stalled = *reading.fullStallMicroseconds - *last->fullStallMicroseconds;
        const double elapsed = std::max(0.0, reading.at - last->at) * 1e6;
        // Both tests must hold: 300 ms stalled over 4 s just keeps the trigger's pace of 150 ms in
        // 2 s, while 300 ms over 5 s falls short.
        if (stalled >= stallMicroseconds &&
            double(stalled) * windowMicroseconds >= double(stallMicroseconds) * elapsed)
            return true;
    }
    // Nothing to confirm or refute the report with: it stands.
    return !available && !reading.fullStallMicroseconds;
}

} // namespace purrlot
