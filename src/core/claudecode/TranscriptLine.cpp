#include "core/claudecode/TranscriptLine.h"

#include "core/claudecode/TranscriptLines.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace purrlot {

namespace {

// Nesting past this is left to the parser, which has its own, larger limit.
constexpr int deepest = 200;
// Longer numbers, and any with an exponent, are left to the parser: it alone knows where
// its double conversion gives up.
constexpr qsizetype longestNumber = 15;

using Byte = unsigned char;

class Pass {
public:
    Pass(const char* begin, const char* end)
        : p(reinterpret_cast<const Byte*>(begin)), end(reinterpret_cast<const Byte*>(end))
    {
    }

    const Byte* p;
    const Byte* const end;

    void skipSpace()
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
    }

    // From just after an opening quote to just after the closing one.
    bool string(bool& escaped)
    {
        for (;;) {
            skipPlain(escaped);
            if (p >= end)
                return false;
            const Byte c = *p;
            if (c == '"') {
                ++p;
                return true;
            }
            if (c == '\\') {
                escaped = true;
                if (!escape())
                    return false;
                continue;
            }
            if (c < 0x20)
                return false;
            if (!utf8())
                return false;
        }
    }

    bool value(int depth)
    {
        if (p >= end)
            return false;
        switch (*p) {
        case '"': {
            ++p;
            bool escaped = false;
            return string(escaped);
        }
        case '{':
            return object(depth + 1);
        case '[':
            return array(depth + 1);
        case 't':
            return literal("true");
        case 'f':
            return literal("false");
        case 'n':
            return literal("null");
        default:
            return number();
        }
    }

    bool object(int depth)
    {
        if (depth > deepest)
            return false;
        ++p; // the brace
        skipSpace();
        if (p < end && *p == '}') {
            ++p;
            return true;
        }
        for (;;) {
            if (p >= end || *p != '"')
                return false;
            ++p;
            bool escaped = false;
            if (!string(escaped))
                return false;
            skipSpace();
            if (p >= end || *p != ':')
                return false;
            ++p;
            skipSpace();
            if (!value(depth))
                return false;
            skipSpace();
            if (p >= end)
                return false;
            if (*p == '}') {
                ++p;
                return true;
            }
            if (*p != ',')
                return false;
            ++p;
            skipSpace();
        }
    }

    bool array(int depth)
    {
        if (depth > deepest)
            return false;
        ++p; // the bracket
        skipSpace();
        if (p < end && *p == ']') {
            ++p;
            return true;
        }
        for (;;) {
            if (!value(depth))
                return false;
            skipSpace();
            if (p >= end)
                return false;
            if (*p == ']') {
                ++p;
                return true;
            }
            if (*p != ',')
                return false;
            ++p;
            skipSpace();
        }
    }

private:
    static bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

    static bool isShortEscape(Byte c)
    {
        return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
               c == 't';
    }

    // Moves over bytes that need no look (not a quote, backslash, control byte or non-ASCII)
    // and over two-byte escapes, noting those in `escaped`; stops where a closer look is due.
    void skipPlain(bool& escaped)
    {
#if defined(__x86_64__)
        if (hasWidestVectors && skipPlainWidest(escaped))
            return;
        if (hasWideVectors) {
            skipPlainWide(escaped);
            return;
        }
#endif
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end - p >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed: bytes from 0x80 count as below a space, as control bytes do.
            const __m128i special = _mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
                _mm_cmplt_epi8(block, space));
            unsigned mask = unsigned(_mm_movemask_epi8(special));
            const Byte* next = p + 16;
            // Prose and code hold an escape every few words: pass the short ones here
            // rather than leaving the block for each.
            while (mask != 0) {
                const int k = __builtin_ctz(mask);
                if (p[k] != '\\' || end - (p + k) < 2 || !isShortEscape(p[k + 1])) {
                    p += k;
                    return;
                }
                escaped = true;
                if (k == 15) {
                    next = p + 17;
                    break;
                }
                mask &= ~(3u << k);
            }
            p = next;
        }
#endif
        while (p < end && *p != '"' && *p != '\\' && *p >= 0x20 && *p < 0x80)
            ++p;
    }

#if defined(__x86_64__)
    // The same as skipPlain, 32 bytes at a time.
    __attribute__((target("avx2"))) void skipPlainWide(bool& escaped)
    {
        const __m256i quote = _mm256_set1_epi8('"');
        const __m256i backslash = _mm256_set1_epi8('\\');
        const __m256i space = _mm256_set1_epi8(0x20);
        while (end - p >= 32) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
            // Signed: bytes from 0x80 count as below a space, as control bytes do.
            const __m256i special =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(block, quote),
                                                _mm256_cmpeq_epi8(block, backslash)),
                                _mm256_cmpgt_epi8(space, block));
            std::uint32_t mask = std::uint32_t(_mm256_movemask_epi8(special));
            const std::uint32_t slashes =
                std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, backslash)));
            // When no two backslashes meet and none ends the block, each escapes just the byte
            // after it; when every byte beyond ASCII is part of a two-byte letter that ends in
            // the block, each is well formed. Then the whole block is judged at once, without a
            // turn for each. Every test is made whatever the block holds: in prose, which of
            // them matter changes from block to block, and a branch on each would often guess
            // wrong.
            const std::uint32_t escapes = slashes << 1;
            const std::uint32_t high = std::uint32_t(_mm256_movemask_epi8(block));
            const std::uint32_t leads = twoByteLeads(block);
            const std::uint32_t continuations = std::uint32_t(_mm256_movemask_epi8(
                _mm256_cmpeq_epi8(_mm256_and_si256(block, _mm256_set1_epi8(char(0xC0))),
                                  _mm256_set1_epi8(char(0x80)))));
            bool judged = ((slashes & escapes) | (escapes & ~shortEscapes(block)) |
                           (high ^ (leads | continuations)) | (continuations ^ (leads << 1)) |
                           (leads >> 31)) == 0;
            // A backslash that ends the block escapes the first byte of the next one.
            const bool lastEscapes = (slashes >> 31) != 0;
            if (lastEscapes)
                judged = judged && end - p > 32 && isShortEscape(p[32]);
            const std::uint32_t passed = slashes | escapes | high;
            if (judged) {
                const std::uint32_t stops = mask & ~passed;
                const std::uint32_t before =
                    stops == 0 ? ~std::uint32_t(0) : (std::uint32_t(1) << __builtin_ctz(stops)) - 1;
                if ((slashes & before) != 0)
                    escaped = true;
                if (stops == 0) {
                    p += lastEscapes ? 33 : 32;
                    continue;
                }
                p += __builtin_ctz(stops);
                return;
            }
            const Byte* next = p + 32;
            while (mask != 0) {
                const int k = __builtin_ctz(mask);
                // Prose holds letters beyond ASCII every few words as well: a well-formed one
                // is passed here too, so the block is left only where a closer look is due.
                int length = 0;
                if (p[k] == '\\' && end - (p + k) >= 2 && isShortEscape(p[k + 1])) {
                    escaped = true;
                    length = 2;
                } else if (p[k] >= 0x80) {
                    length = utf8Length(p + k, end);
                }
                if (length == 0) {
                    p += k;
                    return;
                }
                if (k + length >= 32) {
                    next = p + k + length;
                    break;
                }
                mask &= ~(((std::uint32_t(1) << length) - 1) << k);
            }
            p = next;
        }
        while (p < end && *p != '"' && *p != '\\' && *p >= 0x20 && *p < 0x80)
            ++p;
    }

    // The same as skipPlainWide, 64 bytes at a time, for as long as that many are left: the
    // masks come straight from the compares, and the tests on them are made once for twice
    // the bytes. True where it stopped where skipPlainWide would; false when fewer than 64
    // bytes are left, for it to go on.
    __attribute__((target("avx512f,avx512bw"))) bool skipPlainWidest(bool& escaped)
    {
        const __m512i quote = _mm512_set1_epi8('"');
        const __m512i backslash = _mm512_set1_epi8('\\');
        const __m512i space = _mm512_set1_epi8(0x20);
        const Byte* at = p;
        while (end - at >= 64) {
            const __m512i block = _mm512_loadu_si512(at);
            const std::uint64_t slashes = _mm512_cmpeq_epi8_mask(block, backslash);
            // Signed: bytes from 0x80 count as below a space, as control bytes do.
            std::uint64_t mask = _mm512_cmpeq_epi8_mask(block, quote) | slashes |
                                 _mm512_cmplt_epi8_mask(block, space);
            const std::uint64_t escapes = slashes << 1;
            const std::uint64_t high = _mm512_movepi8_mask(block);
            // Signed, the bytes that lead a two-byte letter (0xC2 to 0xDF) are -62 to -33, and
            // the continuation bytes (0x80 to 0xBF) all lie below -64.
            const std::uint64_t leads = _mm512_mask_cmplt_epi8_mask(
                _mm512_cmpgt_epi8_mask(block, _mm512_set1_epi8(-63)), block, _mm512_set1_epi8(-32));
            const std::uint64_t continuations =
                _mm512_cmplt_epi8_mask(block, _mm512_set1_epi8(-64));
            bool judged = ((slashes & escapes) | (escapes & ~widestShortEscapes(block)) |
                           (high ^ (leads | continuations)) | (continuations ^ (leads << 1)) |
                           (leads >> 63)) == 0;
            const bool lastEscapes = (slashes >> 63) != 0;
            if (lastEscapes)
                judged = judged && end - at > 64 && isShortEscape(at[64]);
            const std::uint64_t passed = slashes | escapes | high;
            if (judged) {
                const std::uint64_t stops = mask & ~passed;
                const std::uint64_t before =
                    stops == 0 ? ~std::uint64_t(0)
                               : (std::uint64_t(1) << std::countr_zero(stops)) - 1;
                if ((slashes & before) != 0)
                    escaped = true;
                if (stops == 0) {
                    at += lastEscapes ? 65 : 64;
                    continue;
                }
                p = at + std::countr_zero(stops);
                return true;
            }
            const Byte* next = at + 64;
            while (mask != 0) {
                const int k = std::countr_zero(mask);
                int length = 0;
                if (at[k] == '\\' && end - (at + k) >= 2 && isShortEscape(at[k + 1])) {
                    escaped = true;
                    length = 2;
                } else if (at[k] >= 0x80) {
                    length = utf8Length(at + k, end);
                }
                if (length == 0) {
                    p = at + k;
                    return true;
                }
                if (k + length >= 64) {
                    next = at + k + length;
                    break;
                }
                mask &= ~(((std::uint64_t(1) << length) - 1) << k);
            }
            at = next;
        }
        p = at;
        return false;
    }

    // shortEscapes for 64 bytes: the places of the bytes that may follow a backslash as a
    // two-byte escape.
    __attribute__((target("avx512f,avx512bw"))) static std::uint64_t
    widestShortEscapes(__m512i block)
    {
        // The tables of shortEscapes, once for each 16 bytes.
        static constexpr auto fourTimes = [](std::array<std::uint8_t, 16> table) {
            std::array<std::uint8_t, 64> wide{};
            for (std::size_t i = 0; i < wide.size(); ++i)
                wide[i] = table[i % 16];
            return wide;
        };
        alignas(64) static constexpr std::array<std::uint8_t, 64> highTable =
            fourTimes({0, 0, 1, 0, 0, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0});
        alignas(64) static constexpr std::array<std::uint8_t, 64> lowTable =
            fourTimes({0, 0, 1 | 4 | 8, 0, 8, 0, 4, 0, 0, 0, 0, 0, 2, 0, 4, 1});
        const __m512i byHigh = _mm512_load_si512(highTable.data());
        const __m512i byLow = _mm512_load_si512(lowTable.data());
        const __m512i halves = _mm512_set1_epi8(0x0f);
        const __m512i low = _mm512_and_si512(block, halves);
        const __m512i high = _mm512_and_si512(_mm512_srli_epi16(block, 4), halves);
        return _mm512_test_epi8_mask(_mm512_shuffle_epi8(byLow, low),
                                     _mm512_shuffle_epi8(byHigh, high));
    }

    // The places of the bytes that lead a two-byte letter (0xC2 to 0xDF).
    __attribute__((target("avx2"))) static std::uint32_t twoByteLeads(__m256i block)
    {
        // Signed, those bytes are -62 to -33.
        return std::uint32_t(_mm256_movemask_epi8(
            _mm256_and_si256(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-63)),
                             _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), block))));
    }

    // The places of the bytes that may follow a backslash as a two-byte escape. Each byte's
    // two halves look up a bit each, and only those eight bytes have a bit in both: two table
    // lookups in place of eight compares, on a path prose takes at nearly every block.
    __attribute__((target("avx2"))) static std::uint32_t shortEscapes(__m256i block)
    {
        // By high half: 0x2_ (bit 1: '"' and '/'), 0x5_ (bit 2: '\\'), 0x6_ (bit 4: 'b', 'f',
        // 'n') and 0x7_ (bit 8: 'r', 't'); by low half, the bits of the high halves it pairs
        // with among those eight bytes.
        const __m256i byHigh = _mm256_broadcastsi128_si256(
            _mm_setr_epi8(0, 0, 1, 0, 0, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0));
        const __m256i byLow = _mm256_broadcastsi128_si256(
            _mm_setr_epi8(0, 0, 1 | 4 | 8, 0, 8, 0, 4, 0, 0, 0, 0, 0, 2, 0, 4, 1));
        const __m256i halves = _mm256_set1_epi8(0x0f);
        const __m256i low = _mm256_and_si256(block, halves);
        const __m256i high = _mm256_and_si256(_mm256_srli_epi16(block, 4), halves);
        const __m256i both =
            _mm256_and_si256(_mm256_shuffle_epi8(byLow, low), _mm256_shuffle_epi8(byHigh, high));
        const __m256i none = _mm256_cmpeq_epi8(both, _mm256_setzero_si256());
        return ~std::uint32_t(_mm256_movemask_epi8(none));
    }

    static inline const bool hasWideVectors = __builtin_cpu_supports("avx2");
    static inline const bool hasWidestVectors = __builtin_cpu_supports("avx512bw");
#endif

    bool escape()
    {
        if (end - p < 2)
            return false;
        switch (p[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            p += 2;
            return true;
        case 'u': {
            if (end - p < 6)
                return false;
            unsigned code = 0;
            for (int i = 2; i < 6; ++i) {
                const Byte c = p[i];
                unsigned digit = 0;
                if (isDigit(c))
                    digit = c - '0';
                else if (c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    return false;
                code = code * 16 + digit;
            }
            // Surrogates, paired or not, are left to the parser.
            if (code >= 0xD800 && code <= 0xDFFF)
                return false;
            p += 6;
            return true;
        }
        default:
            return false;
        }
    }

    // One well-formed UTF-8 character of two to four bytes that is not a noncharacter.
    bool utf8()
    {
        const int length = utf8Length(p, end);
        p += length;
        return length != 0;
    }

    // The length of the well-formed UTF-8 character at `at` (two to four bytes, not a
    // noncharacter); 0 for anything else.
    static int utf8Length(const Byte* at, const Byte* end)
    {
        const Byte lead = *at;
        int length = 0;
        char32_t code = 0;
        Byte low = 0x80;
        Byte high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            return 0;
        }
        if (end - at < length)
            return 0;
        for (int i = 1; i < length; ++i) {
            const Byte c = at[i];
            if (c < (i == 1 ? low : 0x80) || c > (i == 1 ? high : 0xBF))
                return 0;
            code = (code << 6) | (c & 0x3F);
        }
        if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            return 0;
        return length;
    }

    bool literal(const char* word)
    {
        const std::size_t length = std::strlen(word);
        if (std::size_t(end - p) < length || std::memcmp(p, word, length) != 0)
            return false;
        p += length;
        return true;
    }

    bool number()
    {
        const Byte* start = p;
        if (p < end && *p == '-')
            ++p;
        if (p >= end || !isDigit(*p))
            return false;
        if (*p == '0') {
            ++p;
        } else {
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && *p == '.') {
            ++p;
            if (p >= end || !isDigit(*p))
                return false;
            while (p < end && isDigit(*p))
                ++p;
        }
        if (p < end && (*p == 'e' || *p == 'E'))
            return false;
        return p - start <= longestNumber;
    }
};

void appendUtf8(QByteArray& out, char32_t code)
{
    if (code < 0x80) {
        out.append(char(code));
    } else if (code < 0x800) {
        out.append(char(0xC0 | (code >> 6)));
        out.append(char(0x80 | (code & 0x3F)));
    } else {
        out.append(char(0xE0 | (code >> 12)));
        out.append(char(0x80 | ((code >> 6) & 0x3F)));
        out.append(char(0x80 | (code & 0x3F)));
    }
}

} // namespace

bool TranscriptLine::read(QByteArrayView line)
{
    m_parsed.reset();
    if (scan(line))
        return true;
    m_members.clear();
    std::optional<QJsonObject> object = TranscriptLines::parse(line);
    if (!object)
        return false;
    m_parsed = std::move(object);
    return true;
}

bool TranscriptLine::scan(QByteArrayView line)
{
    m_members.clear();
    Pass pass(line.data(), line.data() + line.size());
    pass.skipSpace();
    if (pass.p >= pass.end || *pass.p != '{')
        return false;
    ++pass.p;
    pass.skipSpace();
    const auto at = [&line, &pass](const Byte* from) {
        return qsizetype(reinterpret_cast<const char*>(from) - line.data());
    };
    if (pass.p < pass.end && *pass.p == '}') {
        ++pass.p;
    } else {
        for (;;) {
            if (pass.p >= pass.end || *pass.p != '"')
                return false;
            ++pass.p;
            const Byte* keyStart = pass.p;
            bool keyEscaped = false;
            if (!pass.string(keyEscaped) || keyEscaped)
                return false;
            Member member;
            member.key = line.sliced(at(keyStart), at(pass.p) - at(keyStart) - 1);
            pass.skipSpace();
            if (pass.p >= pass.end || *pass.p != ':')
                return false;
            ++pass.p;
            pass.skipSpace();
            if (pass.p >= pass.end)
                return false;
            const Byte* valueStart = pass.p;
            switch (*pass.p) {
            case '"':
                member.kind = Kind::string;
                ++pass.p;
                if (!pass.string(member.escaped))
                    return false;
                member.value = line.sliced(at(valueStart) + 1, at(pass.p) - at(valueStart) - 2);
                break;
            case '{':
                member.kind = Kind::object;
                break;
            case '[':
                member.kind = Kind::array;
                break;
            case 't':
                member.kind = Kind::trueValue;
                break;
            case 'f':
                member.kind = Kind::falseValue;
                break;
            case 'n':
                member.kind = Kind::null;
                break;
            default:
                member.kind = Kind::number;
                break;
            }
            if (member.kind != Kind::string) {
                if (!pass.value(1))
                    return false;
                member.value = line.sliced(at(valueStart), at(pass.p) - at(valueStart));
            }
            m_members.push_back(member);
            pass.skipSpace();
            if (pass.p >= pass.end)
                return false;
            if (*pass.p == '}') {
                ++pass.p;
                break;
            }
            if (*pass.p != ',')
                return false;
            ++pass.p;
            pass.skipSpace();
        }
    }
    pass.skipSpace();
    if (pass.p != pass.end)
        return false;
    // Which of two equal names the parser keeps is its own business.
    for (qsizetype i = 0; i < m_members.size(); ++i) {
        for (qsizetype k = i + 1; k < m_members.size(); ++k) {
            if (m_members[i].key == m_members[k].key)
                return false;
        }
    }
    return true;
}

const TranscriptLine::Member* TranscriptLine::find(QLatin1StringView key) const
{
    const QByteArrayView wanted(key.data(), key.size());
    for (const Member& member : m_members) {
        if (member.key == wanted)
            return &member;
    }
    return nullptr;
}

QString TranscriptLine::decode(const Member& member)
{
    if (!member.escaped)
        return QString::fromUtf8(member.value);
    // The pass let through only the simple escapes and \u outside the surrogates.
    QByteArray bytes;
    bytes.reserve(member.value.size());
    const QByteArrayView text = member.value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\\') {
            bytes.append(c);
            continue;
        }
        const char e = text[++i];
        switch (e) {
        case 'b':
            bytes.append('\b');
            break;
        case 'f':
            bytes.append('\f');
            break;
        case 'n':
            bytes.append('\n');
            break;
        case 'r':
            bytes.append('\r');
            break;
        case 't':
            bytes.append('\t');
            break;
        case 'u':
            appendUtf8(bytes, char32_t(text.sliced(i + 1, 4).toUInt(nullptr, 16)));
            i += 4;
            break;
        default:
            bytes.append(e);
            break;
        }
    }
    return QString::fromUtf8(bytes);
}

bool TranscriptLine::contains(QLatin1StringView key) const
{
    if (m_parsed)
        return m_parsed->contains(key);
    return find(key) != nullptr;
}

QJsonValue TranscriptLine::value(QLatin1StringView key) const
{
    if (m_parsed)
        return m_parsed->value(key);
    const Member* member = find(key);
    if (!member)
        return QJsonValue(QJsonValue::Undefined);
    switch (member->kind) {
    case Kind::string:
        return QJsonValue(decode(*member));
    case Kind::trueValue:
        return QJsonValue(true);
    case Kind::falseValue:
        return QJsonValue(false);
    case Kind::null:
        return QJsonValue(QJsonValue::Null);
    case Kind::object:
        return QJsonDocument::fromJson(member->value.toByteArray()).object();
    case Kind::array:
        return QJsonDocument::fromJson(member->value.toByteArray()).array();
    case Kind::number:
        break;
    }
    // A number takes the parser's own conversion.
    const QByteArray wrapped = '[' + member->value.toByteArray() + ']';
    return QJsonDocument::fromJson(wrapped).array().at(0);
}

std::optional<QString> TranscriptLine::string(QLatin1StringView key) const
{
    if (m_parsed) {
        const QJsonValue value = m_parsed->value(key);
        if (!value.isString())
            return std::nullopt;
        return value.toString();
    }
    const Member* member = find(key);
    if (!member || member->kind != Kind::string)
        return std::nullopt;
    return decode(*member);
}

std::optional<TranscriptLine::Start> TranscriptLine::stringStart(QLatin1StringView key,
                                                                 qsizetype bytes) const
{
    if (m_parsed) {
        std::optional<QString> text = string(key);
        if (!text)
            return std::nullopt;
        return Start{*std::move(text), true};
    }
    const Member* member = find(key);
    if (!member || member->kind != Kind::string)
        return std::nullopt;
    const QByteArrayView body = member->value;
    if (body.size() <= bytes)
        return Start{decode(*member), true};
    qsizetype cut = std::max<qsizetype>(bytes, 0);
    // Not inside a character's bytes (the pass vouched for the UTF-8)...
    while (cut > 0 && (static_cast<std::uint8_t>(body[cut]) & 0xC0) == 0x80)
        --cut;
    // ...nor inside an escape, which the pass vouched for whole.
    if (member->escaped) {
        for (qsizetype i = 0; i < cut; ++i) {
            if (body[i] != '\\')
                continue;
            const qsizetype length = body[i + 1] == 'u' ? 6 : 2;
            if (i + length > cut) {
                cut = i;
                break;
            }
            i += length - 1;
        }
    }
    Member start = *member;
    start.value = body.first(cut);
    return Start{decode(start), false};
}

std::optional<QByteArrayView> TranscriptLine::plainString(QLatin1StringView key) const
{
    if (m_parsed)
        return std::nullopt;
    const Member* member = find(key);
    if (!member || member->kind != Kind::string || member->escaped)
        return std::nullopt;
    return member->value;
}

std::optional<QByteArrayView> TranscriptLine::objectBytes(QLatin1StringView key) const
{
    if (m_parsed)
        return std::nullopt;
    const Member* member = find(key);
    if (!member || member->kind != Kind::object)
        return std::nullopt;
    return member->value;
}

bool TranscriptLine::isTrue(QLatin1StringView key) const
{
    if (m_parsed) {
        const QJsonValue value = m_parsed->value(key);
        return value.isBool() && value.toBool();
    }
    const Member* member = find(key);
    return member && member->kind == Kind::trueValue;
}

std::optional<QByteArrayView> TranscriptLine::compactType() const
{
    if (m_parsed)
        return std::nullopt;
    const Member* member = find(QLatin1StringView("type"));
    // The pass took no escaped names and no repeated ones, so this member is the only place
    // a look for `"type":"` at the top level can stop: the value follows the name's closing
    // quote, a colon and its own opening quote, with nothing between.
    if (!member || member->kind != Kind::string ||
        member->value.data() != member->key.data() + member->key.size() + 3)
        return std::nullopt;
    const qsizetype quote = member->value.indexOf('"');
    return quote < 0 ? member->value : member->value.first(quote);
}

qsizetype TranscriptLine::size() const
{
    return m_parsed ? m_parsed->size() : qsizetype(m_members.size());
}

} // namespace purrlot
