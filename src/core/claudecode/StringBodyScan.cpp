#include "core/claudecode/StringBodyScan.h"

#include "core/base/VectorWidth.h"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace purrlot::StringBodyScan {

namespace {

bool isShortEscape(Byte c)
{
    return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' ||
           c == 't';
}

// The length of what starts at a byte that is not plain ASCII, when it may be passed: a
// two-byte escape (noted in `escaped`) or a well-formed character beyond ASCII; 0 where a
// closer look is due.
inline int passableLength(const Byte* at, const Byte* end, bool& escaped)
{
    if (*at == '\\' && end - at >= 2 && isShortEscape(at[1])) {
        escaped = true;
        return 2;
    }
    return *at >= 0x80 ? utf8Length(at, end) : 0;
}

// The reference the wider paths agree with, and the end of each of them.
const Byte* skipScalar(const Byte* p, const Byte* end, bool& escaped)
{
    while (p < end) {
        if (*p != '"' && *p != '\\' && *p >= 0x20 && *p < 0x80) {
            ++p;
            continue;
        }
        const int length = passableLength(p, end, escaped);
        if (length == 0)
            return p;
        p += length;
    }
    return p;
}

// Goes through the marked places of the block at `at` in order. Prose and code hold an escape
// or a letter beyond ASCII every few words: those are passed here rather than leaving the
// block for each, so the block is left only where a closer look is due. That place, with
// `stopped` set; otherwise where the next block starts.
template <typename Mask>
inline const Byte* passMarked(const Byte* at, const Byte* end, Mask mask, bool& escaped,
                              bool& stopped)
{
    constexpr int width = int(sizeof(Mask)) * 8;
    while (mask != 0) {
        const int k = std::countr_zero(mask);
        const int length = passableLength(at + k, end, escaped);
        if (length == 0) {
            stopped = true;
            return at + k;
        }
        if (k + length >= width)
            return at + k + length;
        mask &= Mask(~(((Mask(1) << length) - 1) << k));
    }
    return at + width;
}

// What one block's compares found, a bit a byte.
template <typename Mask> struct BlockMasks {
    Mask special;       // quotes, backslashes, control bytes and bytes beyond ASCII
    Mask slashes;       // backslashes
    Mask high;          // bytes beyond ASCII
    Mask leads;         // bytes that lead a two-byte letter (0xC2 to 0xDF)
    Mask continuations; // 0x80 to 0xBF
    Mask escapable;     // bytes that may follow a backslash as a two-byte escape
};

// When no two backslashes meet and none ends the block, each escapes just the byte after it;
// when every byte beyond ASCII is part of a two-byte letter that ends in the block, each is
// well formed. Then the whole block is judged at once, without a turn for each: where the
// pass stops in it (with `stopped` set), or where the next block starts. Nothing for a block
// that wants a look place by place. Every test is made whatever the block holds: in prose,
// which of them matter changes from block to block, and a branch on each would often guess
// wrong.
template <typename Mask>
inline std::optional<const Byte*> judgedWhole(const Byte* at, const Byte* end,
                                              const BlockMasks<Mask>& m, bool& escaped,
                                              bool& stopped)
{
    constexpr int width = int(sizeof(Mask)) * 8;
    const Mask escapes = Mask(m.slashes << 1);
    bool judged =
        ((m.slashes & escapes) | (escapes & ~m.escapable) | (m.high ^ (m.leads | m.continuations)) |
         (m.continuations ^ (m.leads << 1)) | (m.leads >> (width - 1))) == 0;
    // A backslash that ends the block escapes the first byte of the next one.
    const bool lastEscapes = (m.slashes >> (width - 1)) != 0;
    if (lastEscapes)
        judged = judged && end - at > width && isShortEscape(at[width]);
    if (!judged)
        return std::nullopt;
    const Mask stops = m.special & ~(m.slashes | escapes | m.high);
    const Mask before = stops == 0 ? ~Mask(0) : Mask((Mask(1) << std::countr_zero(stops)) - 1);
    if ((m.slashes & before) != 0)
        escaped = true;
    if (stops == 0)
        return at + (lastEscapes ? width + 1 : width);
    stopped = true;
    return at + std::countr_zero(stops);
}

// Where the first marked place of the block at `at` is the string's end or a control byte,
// with only plain ASCII before it: there the pass stops, and nothing else in the block need be
// looked at. Most names and many values are short, so their first block is their last.
// Nothing when the block wants the closer look.
template <typename Mask> inline const Byte* firstStop(const Byte* at, Mask special)
{
    if (special == 0)
        return nullptr;
    const Byte* first = at + std::countr_zero(special);
    return *first == '"' || *first < 0x20 ? first : nullptr;
}

#if defined(__SSE2__)
const Byte* skipNarrow(const Byte* p, const Byte* end, bool& escaped)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i space = _mm_set1_epi8(0x20);
    while (end - p >= 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed: bytes from 0x80 count as below a space, as control bytes do.
        const __m128i special = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)),
            _mm_cmplt_epi8(block, space));
        bool stopped = false;
        p = passMarked(p, end, std::uint16_t(_mm_movemask_epi8(special)), escaped, stopped);
        if (stopped)
            return p;
    }
    return skipScalar(p, end, escaped);
}
#endif

#if defined(__x86_64__)
// The places of the bytes that lead a two-byte letter (0xC2 to 0xDF).
__attribute__((target("avx2"))) std::uint32_t twoByteLeads(__m256i block)
{
    // Signed, those bytes are -62 to -33.
    return std::uint32_t(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpgt_epi8(block, _mm256_set1_epi8(-63)),
                                              _mm256_cmpgt_epi8(_mm256_set1_epi8(-32), block))));
}

// The places of the bytes that may follow a backslash as a two-byte escape. Each byte's
// two halves look up a bit each, and only those eight bytes have a bit in both: two table
// lookups in place of eight compares, on a path prose takes at nearly every block.
__attribute__((target("avx2"))) std::uint32_t shortEscapes(__m256i block)
{
    // By high half: 0x2_ (bit 1: '"' and '/'), 0x5_ (bit 2: '\\'), 0x6_ (bit 4: 'b', 'f',
    // 'n') and 0x7_ (bit 8: 'r', 't'); by low half, the bits of the high halves it pairs
    // with among those eight bytes.
    const __m256i byHigh =
        _mm256_broadcastsi128_si256(_mm_setr_epi8(0, 0, 1, 0, 0, 2, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0));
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

// shortEscapes for 64 bytes.
__attribute__((target("avx512f,avx512bw"))) std::uint64_t widestShortEscapes(__m512i block)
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

// 32 bytes at a time.
__attribute__((target("avx2"))) const Byte* skipWide(const Byte* p, const Byte* end, bool& escaped)
{
    const __m256i quote = _mm256_set1_epi8('"');
    const __m256i backslash = _mm256_set1_epi8('\\');
    const __m256i space = _mm256_set1_epi8(0x20);
    while (end - p >= 32) {
        const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        BlockMasks<std::uint32_t> m;
        m.slashes = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(block, backslash)));
        // Signed: bytes from 0x80 count as below a space, as control bytes do.
        m.special = std::uint32_t(_mm256_movemask_epi8(_mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(block, quote), _mm256_cmpeq_epi8(block, backslash)),
            _mm256_cmpgt_epi8(space, block))));
        if (const Byte* stop = firstStop(p, m.special))
            return stop;
        m.high = std::uint32_t(_mm256_movemask_epi8(block));
        m.leads = twoByteLeads(block);
        m.continuations = std::uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(
            _mm256_and_si256(block, _mm256_set1_epi8(char(0xC0))), _mm256_set1_epi8(char(0x80)))));
        m.escapable = shortEscapes(block);
        bool stopped = false;
        const std::optional<const Byte*> whole = judgedWhole(p, end, m, escaped, stopped);
        p = whole ? *whole : passMarked(p, end, m.special, escaped, stopped);
        if (stopped)
            return p;
    }
    return skipScalar(p, end, escaped);
}

// 64 bytes at a time, for as long as that many are left: the masks come straight from the
// compares, and the tests on them are made once for twice the bytes. True where it stopped
// where skipWide would; false when fewer than 64 bytes are left, for it to go on.
__attribute__((target("avx512f,avx512bw"))) bool skipWidest(const Byte*& p, const Byte* end,
                                                            bool& escaped)
{
    const __m512i quote = _mm512_set1_epi8('"');
    const __m512i backslash = _mm512_set1_epi8('\\');
    const __m512i space = _mm512_set1_epi8(0x20);
    while (end - p >= 64) {
        const __m512i block = _mm512_loadu_si512(p);
        BlockMasks<std::uint64_t> m;
        m.slashes = _mm512_cmpeq_epi8_mask(block, backslash);
        // Signed: bytes from 0x80 count as below a space, as control bytes do.
        m.special =
            _mm512_cmpeq_epi8_mask(block, quote) | m.slashes | _mm512_cmplt_epi8_mask(block, space);
        if (const Byte* stop = firstStop(p, m.special)) {
            p = stop;
            return true;
        }
        m.high = _mm512_movepi8_mask(block);
        // Signed, the bytes that lead a two-byte letter (0xC2 to 0xDF) are -62 to -33, and
        // the continuation bytes (0x80 to 0xBF) all lie below -64.
        m.leads = _mm512_mask_cmplt_epi8_mask(_mm512_cmpgt_epi8_mask(block, _mm512_set1_epi8(-63)),
                                              block, _mm512_set1_epi8(-32));
        m.continuations = _mm512_cmplt_epi8_mask(block, _mm512_set1_epi8(-64));
        m.escapable = widestShortEscapes(block);
        bool stopped = false;
        const std::optional<const Byte*> whole = judgedWhole(p, end, m, escaped, stopped);
        p = whole ? *whole : passMarked(p, end, m.special, escaped, stopped);
        if (stopped)
            return true;
    }
    return false;
}
#endif

} // namespace

int utf8Length(const Byte* at, const Byte* end)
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

const Byte* skipPlain(const Byte* from, const Byte* end, bool& escaped)
{
    switch (VectorWidths::current()) {
#if defined(__x86_64__)
    case VectorWidth::avx512:
        if (skipWidest(from, end, escaped))
            return from;
        return skipWide(from, end, escaped);
    case VectorWidth::avx2:
        return skipWide(from, end, escaped);
#endif
#if defined(__SSE2__)
    case VectorWidth::sse2:
        return skipNarrow(from, end, escaped);
#endif
    default:
        return skipScalar(from, end, escaped);
    }
}

qsizetype closingQuote(QByteArrayView line, qsizetype from)
{
    const char* bytes = line.data();
    const qsizetype size = line.size();
    qsizetype i = from;
#if defined(__SSE2__)
    // Long string bodies are the bulk of a line: they are passed over sixteen bytes at a time,
    // and the escapes inside each block rather than by starting a new look after each.
    if (VectorWidths::current() != VectorWidth::scalar) {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        while (i + 16 <= size) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            const unsigned quotes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, quote)));
            unsigned special =
                quotes | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, backslash)));
            qsizetype next = i + 16;
            while (special != 0) {
                const int k = __builtin_ctz(special);
                if ((quotes >> k) & 1u)
                    return i + k;
                // A backslash: the byte after it is escaped, whatever it is.
                if (k == 15) {
                    next = i + 17;
                    break;
                }
                special &= ~(3u << k);
            }
            i = next;
        }
    }
#endif
    while (i < size) {
        if (bytes[i] == '"')
            return i;
        i += bytes[i] == '\\' ? 2 : 1;
    }
    return size;
}

} // namespace purrlot::StringBodyScan
