/*
 * Picks likely strings out of raw bytes and decodes them on request. scan() records positions, and
 * Token::text(), Token::is() and value() go back to the bytes with them, so they need the same
 * data that was scanned. A caller can find a key token with is(), then read what follows it with
 * value() for a string or date() for a time.
 */
#include "core/claudeapp/V8Strings.h"

#include <QtEndian>
#include <cmath>
#include <cstring>
#include <limits>

namespace purrlot::V8Strings {

namespace {

// Tab, line feed and carriage return pass; other control characters, 0x7F and 0x80 to 0x9F do not.
// Surrogate units pass too, and twoByteText() deals with unpaired ones later.
inline bool printable(std::uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0x7E) || c >= 0xA0;
}

inline bool isSurrogate(char16_t c)
{
    // D800 to DFFF share their top five bits, so one comparison covers both halves of a pair.
    return (c & 0xF800) == 0xD800;
}

// Answers "is every unit in [s, e) printable?" for one unit width (and, for two-byte units,
// one parity of start position). The scan asks about nearly increasing ranges, so the known
// printable run is kept and only ever extended: a whole scan costs linear time, however the
// lengths overlap.
class PrintableRuns {
public:
    PrintableRuns(const unsigned char* bytes, qsizetype size, int width)
        : m_bytes(bytes), m_size(size), m_width(width)
    {
    }

    // The run grows in steps of m_width, so one two-byte instance must be given starts of a single
    // parity, or the steps would miss s.
    bool all(qsizetype s, qsizetype e)
    {
        // A start beyond the run would leave untested units between, so the run begins anew. In
        // scan() a start falls back by at most 3 bytes: a five-byte length at p puts the text at p
        // + 6, a one-byte length at p + 1 puts it at p + 3.
        if (m_from < 0 || s > m_to || s < m_from - 8) {
            m_from = s;
            m_to = s;
        }
        while (s < m_from) { // a start a few bytes back: extend the run backwards
            if (!good(m_from - m_width)) {
                // A bad unit lies between s and the run, so the run cannot reach s. The range
                // passes just when it ends before the first bad unit.
                return e <= s || firstBadFrom(s) >= e;
            }
            m_from -= m_width;
        }
        while (m_to < e && m_to + m_width <= m_size && good(m_to)) {
            m_to += m_width;
        }
        return e <= m_to;
    }

private:
    bool good(qsizetype at) const
    {
        if (m_width == 1) {
            return printable(m_bytes[at]);
        }
        return printable(std::uint32_t(m_bytes[at]) | (std::uint32_t(m_bytes[at + 1]) << 8));
    }

    qsizetype firstBadFrom(qsizetype s) const
    {
        while (s < m_from && good(s)) {
            s += m_width;
        }
        return s;
    }

    const unsigned char* m_bytes;
    qsizetype m_size;
    int m_width;
    qsizetype m_from = -1; // units starting in [m_from, m_to) are printable
    qsizetype m_to = -1;
};

// A little-endian base-128 number of at most five bytes.
inline bool varint(const unsigned char* bytes, qsizetype size, qsizetype at, std::uint64_t* value,
                   qsizetype* after)
{
    // Failure is an ordinary answer here, since scan() tries any byte that looks like a tag; the
    // outputs are written on success alone.
    std::uint64_t result = 0;
    for (int i = 0; i < 5; ++i) {
        if (at + i >= size) {
            return false;
        }
        const unsigned char b = bytes[at + i];
        result |= std::uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            *value = result;
            *after = at + i + 1;
            return true;
        }
    }
    return false;
}

qsizetype skipPadding(QByteArrayView data, qsizetype at)
{
    while (at >= 0 && at < data.size() && data[at] == 0) {
        ++at;
    }
    return at;
}

} // namespace

QString twoByteText(QByteArrayView bytes)
{
    const qsizetype count = bytes.size() / 2;
    QString text(count, Qt::Uninitialized);
    char16_t* units = reinterpret_cast<char16_t*>(text.data());
    // Converts to host order and accepts a source at any alignment, which matters because tokens
    // can start at odd positions.
    qFromLittleEndian<quint16>(bytes.data(), count, units);
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = units[i];
        if (!isSurrogate(c)) {
            continue;
        }
        // D83D DE00 is kept as a pair, while D83D 0041 becomes FFFD 0041. A low half with no high
        // half before it, or a high half at the end, is replaced too.
        if (c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            ++i; // a valid pair
            continue;
        }
        units[i] = 0xFFFD;
    }
    return text;
}

QString Token::text(QByteArrayView data) const
{
    // Data shorter than what was scanned gives an empty text instead of a read past its end.
    if (end > std::uint64_t(data.size()) || start() > end) {
        return {};
    }
    const char* bytes = data.data() + start();
    const qsizetype length = end - start();
    if (!twoByte) {
        return QString::fromLatin1(bytes, length);
    }
    return twoByteText(QByteArrayView(bytes, length));
}

bool Token::is(QByteArrayView data, QByteArrayView latin1) const
{
    if (end > std::uint64_t(data.size()) || start() > end) {
        return false;
    }
    const qsizetype length = end - start();
    const char* bytes = data.data() + start();
    if (!twoByte) {
        return length == latin1.size() && std::memcmp(bytes, latin1.data(), length) == 0;
    }
    // Each Latin-1 character must match a unit with the same low byte and a zero high byte: "id"
    // matches 69 00 64 00.
    if (length != 2 * latin1.size()) {
        return false;
    }
    for (qsizetype i = 0; i < latin1.size(); ++i) {
        if (bytes[2 * i] != latin1[i] || bytes[2 * i + 1] != 0) {
            return false;
        }
    }
    return true;
}

std::vector<Token> scan(QByteArrayView data)
{
    std::vector<Token> tokens;
    // Positions are kept in 32 bits; the readers never hand over more than that.
    const qsizetype size =
        std::min<qsizetype>(data.size(), std::numeric_limits<std::uint32_t>::max());
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    PrintableRuns oneByte(bytes, size, 1);
    // Units at even and odd positions straddle each other, so each parity needs a run of its own.
    PrintableRuns evenUnits(bytes, size, 2);
    PrintableRuns oddUnits(bytes, size, 2);

    // Moves on by one byte even after a hit, so a tag byte inside an accepted text can yield a
    // token that overlaps it.
    for (qsizetype p = 0; p < size; ++p) {
        const unsigned char tag = bytes[p];
        if (tag != '"' && tag != 'c') {
            continue;
        }
        std::uint64_t length;
        qsizetype s;
        if (!varint(bytes, size, p + 1, &length, &s) || length < 1 || length > maxTextBytes) {
            continue;
        }
        // The length is at most maxTextBytes by now, so this sum cannot overflow.
        const qsizetype e = s + qsizetype(length);
        if (e > size) {
            continue;
        }
        const bool twoByte = tag == 'c';
        if (twoByte) {
            if (length % 2) {
                continue;
            }
            if (!(s % 2 ? oddUnits : evenUnits).all(s, e)) {
                continue;
            }
        } else if (!oneByte.all(s, e)) {
            continue;
        }
        // The casts lose nothing: size was capped to 32 bits, and s - p is 2 to 6. The bytes 22 02
        // 68 69 at p = 10 give s = 12 and end = 14.
        tokens.push_back(Token{std::uint32_t(p), std::uint32_t(e), std::uint8_t(s - p), twoByte});
        if (tokens.size() >= maxTokens) {
            break;
        }
    }
    return tokens;
}

std::optional<QString> value(const Token& key, const std::vector<Token>& tokens, std::size_t from,
                             QByteArrayView data)
{
    const qsizetype at = skipPadding(data, key.end);
    for (std::size_t i = from + 1; i < tokens.size(); ++i) {
        // Tokens found inside the key's own text come before `at` and are passed over. As the list
        // ascends by tagStart, the first one beyond `at` ends the search.
        if (tokens[i].tagStart < at) {
            continue;
        }
        if (tokens[i].tagStart == at) {
            return tokens[i].text(data);
        }
        break;
    }
    return std::nullopt;
}

OptionalDate date(QByteArrayView data, qsizetype at)
{
    at = skipPadding(data, at);
    if (at < 0 || at >= data.size() || (data[at] != 'N' && data[at] != 'D')) {
        return std::nullopt;
    }
    // One tag byte and the eight bytes of the double must fit.
    if (at + 9 > data.size()) {
        return std::nullopt;
    }
    double millis;
    std::memcpy(&millis, data.data() + at + 1, 8);
    if (!std::isfinite(millis) || millis <= 0) {
        return std::nullopt;
    }
    const double seconds = millis / 1000.0;
    // Keeps out numbers that are not plausible times; both bounds are excluded. 1700000000000 ms
    // is 1700000000 s and passes, while 42 becomes 0.042 and fails.
    if (seconds <= 1577836800.0 || seconds >= 4102444800.0) {
        return std::nullopt;
    }
    return Date::fromUnix(seconds);
}

} // namespace purrlot::V8Strings
