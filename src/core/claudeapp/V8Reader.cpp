/*
 * Decodes a byte buffer by recursive descent: value() reads one tag byte, builds simple values
 * itself and hands containers to a reader that calls value() again one level deeper. All of them
 * advance the same m_index, so the order of the calls has to match the order of the bytes. Errors
 * inside the descent are thrown as Stop, and readValue() turns them into a failed Result.
 * document() joins the steps: find the payload, build a reader there, read one value.
 */
#include "core/claudeapp/V8Reader.h"

#include "core/claudeapp/V8Strings.h"

#include <QSet>
#include <cmath>
#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "V8 doubles are copied as host doubles");

namespace purrlot {

namespace {

// Objects larger than this look up repeated keys in a set instead of by a linear search.
constexpr std::size_t linearKeyLimit = 16;
// Containers reserve at most this many elements ahead of reading them.
constexpr std::uint64_t reserveLimit = 1024;
// Keys up to this length are shared between the objects of one value.
constexpr std::uint64_t maxSharedKeyLength = 64;

} // namespace

std::optional<qsizetype> V8Reader::payloadStart(QByteArrayView data)
{
    if (data.size() <= 3) {
        return std::nullopt;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    // For the bytes FF 14 FF 0D 6F, i = 2 and i = 3 do not hold 6F, and i = 4 does with FF two
    // places before it, so the answer is 4. The byte between the two is not looked at.
    for (qsizetype i = 2; i < data.size(); ++i) {
        if (bytes[i] == 0x6F && bytes[i - 2] == 0xFF) {
            return i;
        }
    }
    return std::nullopt;
}

// Members are initialised in the order they are declared, so m_data has to stay declared before
// m_bytes and m_size, which are read from it.
V8Reader::V8Reader(QByteArray data, qsizetype at)
    : m_data(std::move(data)), m_bytes(reinterpret_cast<const unsigned char*>(m_data.constData())),
      m_size(m_data.size()), m_index(at)
{
}

// After a failure m_index is not set back; it stays where the descent stopped.
Result<V8Value, V8Reader::Failure> V8Reader::readValue(int depth)
{
    try {
        return value(depth);
    } catch (Stop& stop) {
        return fail(std::move(stop.failure));
    }
}

Result<V8Value, V8Reader::Failure> V8Reader::document(const QByteArray& data)
{
    const auto start = payloadStart(data);
    if (!start) {
        return fail(Failure{Failure::Kind::noPayload, 0, 0, {}});
    }
    V8Reader reader(data, *start);
    return reader.readValue(0);
}

void V8Reader::ended()
{
    throw Stop{Failure{Failure::Kind::ended, 0, 0, {}}};
}

void V8Reader::malformed(const char* message)
{
    throw Stop{Failure{Failure::Kind::malformed, 0, 0, QString::fromLatin1(message)}};
}

// Base-128 with the lowest seven bits first; a clear top bit ends the number. AC 02 gives 0x2C +
// (2 << 7) = 300.
std::uint64_t V8Reader::varint()
{
    std::uint64_t result = 0;
    for (int i = 0; i < 10; ++i) {
        if (m_index >= m_size) {
            m_index = m_size;
            ended();
        }
        const unsigned char b = m_bytes[m_index++];
        // Nine bytes carry 63 bits, so the tenth has room for bit 63 alone: its lowest bit is
        // used, bits 1 to 6 are ignored, and a set continuation bit is an error.
        if (i == 9) {
            if (b & 0x80) {
                malformed("varint too long");
            }
            return result | (std::uint64_t(b & 1) << 63);
        }
        result |= std::uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            return result;
        }
    }
    return result; // not reached
}

double V8Reader::float64()
{
    const char* bytes = take(8);
    double value;
    // The eight bytes may stand at any address, so they are copied rather than read through a
    // double pointer.
    std::memcpy(&value, bytes, 8);
    return value;
}

const char* V8Reader::take(std::uint64_t count)
{
    // Compared with the bytes left, because m_index + count could overflow for a huge count. Once
    // this passes, count fits a qsizetype, which the callers' casts of the same length rely on.
    if (count > std::uint64_t(m_size - m_index)) {
        ended();
    }
    const char* start = reinterpret_cast<const char*>(m_bytes + m_index);
    m_index += qsizetype(count);
    return start;
}

// On return m_index stands on a non-zero byte inside the data. The container readers and readKey()
// depend on that when they look at m_bytes[m_index] without a check of their own.
void V8Reader::skipPadding()
{
    while (m_index < m_size && m_bytes[m_index] == 0x00) {
        ++m_index;
    }
    if (m_index >= m_size) {
        ended();
    }
}

V8Value V8Reader::value(int depth)
{
    // Each nested read comes through here with depth + 1, so this one test bounds the call stack.
    // Depth 63 is still read, 64 fails.
    if (depth > maxDepth) {
        throw Stop{Failure{Failure::Kind::tooDeep, 0, 0, {}}};
    }
    for (;;) {
        if (m_index >= m_size) {
            ended();
        }
        // Taken before the position moves on, so that unknownTag reports the tag byte itself.
        const qsizetype tagAt = m_index;
        const unsigned char tag = m_bytes[m_index++];
        switch (tag) {
        case 0x00: // padding
            continue;
        case 0xFF: // version header
            varint();
            continue;
        case '"': {
            const std::uint64_t length = varint();
            const char* bytes = take(length);
            return V8Value::string(QString::fromLatin1(bytes, qsizetype(length)));
        }
        case 'c': {
            const std::uint64_t length = varint();
            if (length % 2) {
                malformed("odd two-byte string");
            }
            const char* bytes = take(length);
            return V8Value::string(
                V8Strings::twoByteText(QByteArrayView(bytes, qsizetype(length))));
        }
        case 'S': {
            const std::uint64_t length = varint();
            const char* bytes = take(length);
            return V8Value::string(QString::fromUtf8(bytes, qsizetype(length)));
        }
        case 'I': {
            const std::uint64_t v = varint();
            // Zigzag decoding: ~(v & 1) + 1 is 0 for an even v and all ones for an odd one. So 4
            // gives 2, and 3 gives 1 ^ all ones = -2.
            return V8Value::integer(std::int64_t((v >> 1) ^ (~(v & 1) + 1)));
        }
        case 'U':
            return V8Value::integer(std::int64_t(varint()));
        case 'N':
        case 'n':
            return V8Value::number(float64());
        case 'D': {
            const double millis = float64();
            // An invalid date (NaN) or an infinite one has no moment.
            if (!std::isfinite(millis)) {
                return V8Value::undefined();
            }
            return V8Value::date(Date::fromUnixMillis(millis));
        }
        case 'T':
        case 'y':
            return V8Value::boolean(true);
        case 'F':
        case 'x':
            return V8Value::boolean(false);
        case '0':
            return V8Value::null();
        case '_':
        case '-':
            return V8Value::undefined();
        case '^':
            // The id is stored without looking up what it refers to, so data that refers back to
            // itself cannot make the reader loop.
            return V8Value::reference(std::int64_t(varint()));
        case 'o':
            return readObject(depth);
        case 'A':
            return readDenseArray(depth);
        case 'a':
            return readSparseArray(depth);
        case ';':
            return readMap(depth);
        case '\'':
            return readSet(depth);
        case 's':
            // The wrapper counts as a level, so a long run of 's' bytes ends as tooDeep instead of
            // using up the stack.
            return value(depth + 1);
        case 'B':
            take(varint());
            return V8Value::opaque();
        case 'Z':
            // The lowest bit is the sign and the byte count stands above it: 17 means 8 bytes to
            // pass over.
            take(varint() >> 1);
            return V8Value::opaque();
        case 'R':
            // The pattern is a complete value and the flags a varint; both are read just to bring
            // the position past them.
            value(depth + 1);
            varint();
            return V8Value::opaque();
        default:
            throw Stop{Failure{Failure::Kind::unknownTag, tag, tagAt, {}}};
        }
    }
}

// Expects m_index on a non-padding byte. Nothing is returned for a key that has no text form, but
// its bytes are consumed, so the caller still has to read the member's value.
std::optional<QString> V8Reader::readKey(int depth)
{
    // One-byte keys are by far the most common and repeat from object to object: they are
    // decoded once per reader and shared afterwards.
    if (m_bytes[m_index] == '"' && depth + 1 <= maxDepth) {
        ++m_index;
        const std::uint64_t length = varint();
        const char* bytes = take(length);
        if (length <= maxSharedKeyLength) {
            // The view points into m_data, which lives as long as the reader.
            const std::string_view raw(bytes, std::size_t(length));
            const auto found = m_keys.find(raw);
            if (found != m_keys.end()) {
                // Copies of a QString share their characters, so a repeated key needs no new
                // allocation.
                return found->second;
            }
            QString key = QString::fromLatin1(bytes, qsizetype(length));
            m_keys.emplace(raw, key);
            return key;
        }
        return QString::fromLatin1(bytes, qsizetype(length));
    }
    // A one-byte key at the depth limit also comes here, so that value() raises tooDeep for it as
    // for other keys.
    V8Value key = value(depth + 1);
    switch (key.kind()) {
    case V8Value::Kind::string:
        return std::move(key).takeText();
    case V8Value::Kind::integer:
        return QString::number(*key.integerValue());
    case V8Value::Kind::number: {
        // Keys that are not finite or do not fit 64 bits are dropped like other odd keys.
        const double number = std::trunc(*key.numberValue());
        // The bounds are -2^63, which fits 64 bits, and 2^63, which is one too many, hence < and
        // >=. Casting a double outside them would be undefined behaviour.
        if (!std::isfinite(number) || number < -9.2233720368547758e18 ||
            number >= 9.2233720368547758e18) {
            return std::nullopt;
        }
        return QString::number(std::int64_t(number));
    }
    default:
        return std::nullopt;
    }
}

V8Value V8Reader::readObject(int depth)
{
    V8Value::Object members;
    members.reserve(8);
    QSet<QString> keys;
    for (;;) {
        skipPadding();
        // The end tag has to be tested before value() is called, which would reject it as unknown.
        // The same holds for the other containers.
        if (m_bytes[m_index] == '{') {
            ++m_index;
            // The stored member count is passed over; the end tag alone decides where the object
            // stops.
            varint();
            return V8Value::object(std::move(members));
        }
        std::optional<QString> name = readKey(depth);
        // Read even when the key was dropped, or the value's bytes would be taken for the next
        // key.
        V8Value member = value(depth + 1);
        if (!name) {
            continue;
        }
        bool seen;
        if (members.size() < linearKeyLimit) {
            seen = false;
            for (const V8Value::Member& m : members) {
                if (m.key == *name) {
                    seen = true;
                    break;
                }
            }
        } else {
            // The set stays empty until 16 members are held; the next key copies their names in.
            // From then on each new name goes into both, so the two stay in step.
            if (keys.isEmpty()) {
                for (const V8Value::Member& m : members) {
                    keys.insert(m.key);
                }
            }
            seen = keys.contains(*name);
            if (!seen) {
                keys.insert(*name);
            }
        }
        if (!seen) {
            members.push_back(V8Value::Member{std::move(*name), std::move(member)});
        }
    }
}

V8Value V8Reader::readDenseArray(int depth)
{
    const std::uint64_t length = varint();
    if (length > maxArrayLength) {
        malformed("array too long");
    }
    V8Value::Array elements;
    // The length is a claim made by the data, so it must not decide how much memory is set aside:
    // 999,999 reserves 1024, and the vector grows as elements really arrive.
    elements.reserve(std::size_t(std::min(length, reserveLimit)));
    for (std::uint64_t i = 0; i < length; ++i) {
        skipPadding();
        elements.push_back(value(depth + 1));
    }
    // Key and value pairs may follow the elements. They are read to keep the position right and
    // then discarded, as are the two numbers after '$'.
    for (;;) {
        skipPadding();
        if (m_bytes[m_index] == '$') {
            ++m_index;
            varint();
            varint();
            return V8Value::array(std::move(elements));
        }
        value(depth + 1);
        value(depth + 1);
    }
}

// Index keys are discarded and the values packed in stored order: 5 -> x and 9 -> y become [x, y],
// so positions in the result are not the original indices.
V8Value V8Reader::readSparseArray(int depth)
{
    varint();
    V8Value::Array elements;
    for (;;) {
        skipPadding();
        if (m_bytes[m_index] == '@') {
            ++m_index;
            varint();
            varint();
            return V8Value::array(std::move(elements));
        }
        value(depth + 1);
        elements.push_back(value(depth + 1));
    }
}

// Keys and values alternate in one flat array: a -> 1, b -> 2 becomes [a, 1, b, 2].
V8Value V8Reader::readMap(int depth)
{
    V8Value::Array elements;
    for (;;) {
        skipPadding();
        if (m_bytes[m_index] == ':') {
            ++m_index;
            varint();
            return V8Value::array(std::move(elements));
        }
        elements.push_back(value(depth + 1));
    }
}

// Elements keep their stored order and are not compared with each other.
V8Value V8Reader::readSet(int depth)
{
    V8Value::Array elements;
    for (;;) {
        skipPadding();
        if (m_bytes[m_index] == ',') {
            ++m_index;
            varint();
            return V8Value::array(std::move(elements));
        }
        elements.push_back(value(depth + 1));
    }
}

} // namespace purrlot
