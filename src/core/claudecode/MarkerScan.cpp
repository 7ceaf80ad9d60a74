#include "core/claudecode/MarkerScan.h"

#include "core/base/VectorWidth.h"

#include <algorithm>
#include <array>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace purrlot::MarkerScan {

namespace {

// A look at each width, narrowest first; none where a narrower one serves.
using Looks = std::array<Look, 4>;

// The look of the width chosen; where its blocks no longer fit, the next narrower one goes on
// from there, down to the plain look, which goes to the end.
Hits lookWith(const Looks& looks, const char* bytes, qsizetype from, qsizetype size)
{
    for (int width = int(VectorWidths::current()); width > 0; --width) {
        if (!looks[std::size_t(width)])
            continue;
        const Hits hits = looks[std::size_t(width)](bytes, from, size);
        if (hits.places != 0)
            return hits;
        from = hits.next;
    }
    return looks[0](bytes, from, size);
}

// The plain look, a place at a time, over the places before `limit`: the reference the wider
// ones agree with. Hits hold up to 64 places from the first one found.
template <typename IsPlace> Hits plainHits(qsizetype from, qsizetype limit, IsPlace isPlace)
{
    for (qsizetype at = from; at < limit; ++at) {
        if (!isPlace(at))
            continue;
        const qsizetype next = std::min(limit, at + 64);
        std::uint64_t places = 0;
        for (qsizetype i = at; i < next; ++i) {
            if (isPlace(i))
                places |= std::uint64_t(1) << (i - at);
        }
        return Hits{at, next, places};
    }
    return Hits{std::max(from, limit), std::max(from, limit), 0};
}

// Where a wide loop ran out of whole blocks, with nothing found.
Hits ranOut(qsizetype at)
{
    return Hits{at, at, 0};
}

#if defined(__x86_64__)
// The narrow look's blocks: 64 places at a time while a block's loads, which reach `reach`
// bytes past it, fit, then 16 at a time; `hitsAt` answers for the 16 places from where it is
// given. Places are rare: one test answers for 64 of them.
template <typename HitsAt>
Hits narrowBlocks(qsizetype at, qsizetype size, qsizetype reach, HitsAt hitsAt)
{
    for (; at + 64 + reach <= size; at += 64) {
        const __m128i a = hitsAt(at);
        const __m128i b = hitsAt(at + 16);
        const __m128i c = hitsAt(at + 32);
        const __m128i d = hitsAt(at + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0)
            continue;
        return Hits{at, at + 64,
                    std::uint64_t(unsigned(_mm_movemask_epi8(a))) |
                        std::uint64_t(unsigned(_mm_movemask_epi8(b))) << 16 |
                        std::uint64_t(unsigned(_mm_movemask_epi8(c))) << 32 |
                        std::uint64_t(unsigned(_mm_movemask_epi8(d))) << 48};
    }
    for (; at + 16 + reach <= size; at += 16) {
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hitsAt(at))))
            return Hits{at, at + 16, mask};
    }
    return ranOut(at);
}
#endif

// Tail types: a little more than the four pairs ("-t", "-p", "-s", "\u"). The places only
// these add are rare and fail the closer look; finding them costs two operations fewer for
// each 32 places than the pairs exactly.

Hits tailTypesPlain(const char* bytes, qsizetype from, qsizetype size)
{
    return plainHits(from, size - 1, [bytes](qsizetype at) {
        const auto past = [&](char first) { return std::uint8_t(bytes[at + 1] - first) <= 4; };
        return (bytes[at] == '-' && past('p')) || (bytes[at] == '\\' && past('u'));
    });
}

#if defined(__x86_64__)
Hits tailTypesNarrow(const char* bytes, qsizetype at, qsizetype size)
{
    const __m128i dash = _mm_set1_epi8('-');
    const __m128i backslash = _mm_set1_epi8('\\');
    const auto load = [bytes](qsizetype from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    };
    const auto hitsAt = [&](qsizetype from) {
        const __m128i here = load(from);
        const __m128i next = load(from + 1);
        const __m128i slashes = _mm_cmpeq_epi8(here, backslash);
        // How far the next byte lies past 'p', or past 'u' after a backslash; 0 to 4 is near.
        const __m128i past = _mm_sub_epi8(_mm_sub_epi8(next, _mm_set1_epi8('p')),
                                          _mm_and_si128(slashes, _mm_set1_epi8('u' - 'p')));
        const __m128i near = _mm_cmpeq_epi8(_mm_min_epu8(past, _mm_set1_epi8(4)), past);
        return _mm_and_si128(_mm_or_si128(_mm_cmpeq_epi8(here, dash), slashes), near);
    };
    return narrowBlocks(at, size, 8, hitsAt);
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i wideTailHitsAt(const char* at)
{
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i dash = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('-'));
    const __m256i backslash = _mm256_cmpeq_epi8(here, _mm256_set1_epi8('\\'));
    // How far the next byte lies past 'p', or past 'u' after a backslash; 0 to 4 is near.
    const __m256i past = _mm256_sub_epi8(_mm256_sub_epi8(next, _mm256_set1_epi8('p')),
                                         _mm256_and_si256(backslash, _mm256_set1_epi8('u' - 'p')));
    const __m256i near = _mm256_cmpeq_epi8(_mm256_min_epu8(past, _mm256_set1_epi8(4)), past);
    return _mm256_and_si256(_mm256_or_si256(dash, backslash), near);
}

// The first block of 64 places from `at` on that holds a place. The loop makes no call, so
// the values it compares with stay in registers from block to block.
__attribute__((target("avx2"))) Hits tailTypesWide(const char* bytes, qsizetype at, qsizetype size)
{
    for (; at + 64 + 8 <= size; at += 64) {
        const __m256i a = wideTailHitsAt(bytes + at);
        const __m256i b = wideTailHitsAt(bytes + at + 32);
        const __m256i any = _mm256_or_si256(a, b);
        if (_mm256_testz_si256(any, any))
            continue;
        return Hits{at, at + 64,
                    std::uint64_t(std::uint32_t(_mm256_movemask_epi8(a))) |
                        std::uint64_t(std::uint32_t(_mm256_movemask_epi8(b))) << 32};
    }
    return ranOut(at);
}

// tailTypesWide with one compare for each test over all 64 places, each test's answer a mask
// of its own: the same blocks, with the same places.
__attribute__((target("avx512f,avx512bw"))) Hits tailTypesWidest(const char* bytes, qsizetype at,
                                                                 qsizetype size)
{
    const __m512i dash = _mm512_set1_epi8('-');
    const __m512i backslash = _mm512_set1_epi8('\\');
    const __m512i p = _mm512_set1_epi8('p');
    const __m512i uPastP = _mm512_set1_epi8('u' - 'p');
    const __m512i four = _mm512_set1_epi8(4);
    for (; at + 64 + 8 <= size; at += 64) {
        const __m512i here = _mm512_loadu_si512(bytes + at);
        const __m512i next = _mm512_loadu_si512(bytes + at + 1);
        const __mmask64 slashes = _mm512_cmpeq_epi8_mask(here, backslash);
        const __mmask64 starts = _mm512_cmpeq_epi8_mask(here, dash) | slashes;
        // How far the next byte lies past 'p', or past 'u' after a backslash; 0 to 4 is near.
        const __m512i pastP = _mm512_sub_epi8(next, p);
        const __m512i past = _mm512_mask_sub_epi8(pastP, slashes, pastP, uPastP);
        const std::uint64_t found = _mm512_mask_cmple_epu8_mask(starts, past, four);
        if (found != 0)
            return Hits{at, at + 64, found};
    }
    return ranOut(at);
}
#endif

// Head names. Three bytes decide whether a place is worth a look: JSON puts a quote before
// every name, and prose an escape every few words, so two would still stop the pass often.
// `Names::all` looks for every name; `Names::folder` leaves out "\"gi" and "\"en", which nearly
// every line holds and which no longer matter once the branch and entry point are known.
enum class Names { all, folder };

template <Names names> Hits headNamesPlain(const char* bytes, qsizetype from, qsizetype size)
{
    return plainHits(from, size - 1, [bytes, size](qsizetype at) {
        const char here = bytes[at];
        const char next = bytes[at + 1];
        if (here == '\\')
            return next == 'u';
        if (at + 2 >= size)
            return false;
        const char after = bytes[at + 2];
        if (here == '-')
            return next == 's' && after == 'e';
        if (here != '"')
            return false;
        if (next == 'c')
            return after == 'w';
        return names == Names::all &&
               ((next == 'g' && after == 'i') || (next == 'e' && after == 'n'));
    });
}

#if defined(__x86_64__)
template <Names names> Hits headNamesNarrow(const char* bytes, qsizetype at, qsizetype size)
{
    const auto load = [bytes](qsizetype from) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
    };
    const auto is = [](__m128i v, char c) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(c)); };
    for (; at + 18 <= size; at += 16) {
        const __m128i here = load(at);
        const __m128i next = load(at + 1);
        const __m128i after = load(at + 2);
        const auto pair = [&](char a, char b) { return _mm_and_si128(is(next, a), is(after, b)); };
        __m128i quoted = pair('c', 'w');
        if constexpr (names == Names::all)
            quoted = _mm_or_si128(quoted, _mm_or_si128(pair('g', 'i'), pair('e', 'n')));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(is(here, '\\'), is(next, 'u')),
                                      _mm_and_si128(is(here, '-'), pair('s', 'e'))),
                         _mm_and_si128(is(here, '"'), quoted));
        if (const unsigned mask = unsigned(_mm_movemask_epi8(hits)))
            return Hits{at, at + 16, mask};
    }
    return ranOut(at);
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i wideIs(__m256i v, char c)
{
    return _mm256_cmpeq_epi8(v, _mm256_set1_epi8(c));
}

// The four three-byte starts ('"' before "cw", "gi" or "en", '-' before "se") are told apart by
// their second byte's low three bits and its bit 4, which pick the bytes the start must have
// from three lookups: three compares answer for all four. A place no start picks wants a
// second byte that picks another place, so it never matches; a start left out is such a place.
struct HeadLookups {
    std::array<char, 16> firsts;
    std::array<char, 16> seconds;
    std::array<char, 16> thirds;
};

constexpr char none = 0;
constexpr char high = char(0x80);

template <Names names> constexpr bool allNames = names == Names::all;
template <Names names>
constexpr HeadLookups headLookup = {
    {none, none, none, '"', none, allNames<names> ? '"' : none, none, allNames<names> ? '"' : none,
     none, none, none, '-', none, none, none, none},
    {char(0x81), high, high, 'c', high, allNames<names> ? 'e' : high, high,
     allNames<names> ? 'g' : high, high, high, high, 's', high, high, high, high},
    {none, none, none, 'w', none, allNames<names> ? 'n' : none, none, allNames<names> ? 'i' : none,
     none, none, none, 'e', none, none, none, none}};

__attribute__((target("avx2"), always_inline)) inline __m256i
wideLookup(const std::array<char, 16>& lookup)
{
    return _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(lookup.data())));
}

// The first block of 32 places from `at` on that holds a place. The loop makes no call, so
// the values it compares with stay in registers from block to block.
template <Names names>
__attribute__((target("avx2"))) Hits headNamesWide(const char* bytes, qsizetype at, qsizetype size)
{
    const HeadLookups& lookups = headLookup<names>;
    const __m256i firsts = wideLookup(lookups.firsts);
    const __m256i seconds = wideLookup(lookups.seconds);
    const __m256i thirds = wideLookup(lookups.thirds);
    const __m256i lowBits = _mm256_set1_epi8(7);
    const __m256i bit3 = _mm256_set1_epi8(8);
    for (; at + 34 <= size; at += 32) {
        const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 1));
        const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at + 2));
        const __m256i key = _mm256_or_si256(_mm256_and_si256(next, lowBits),
                                            _mm256_and_si256(_mm256_srli_epi16(next, 1), bit3));
        const __m256i starts = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(here, _mm256_shuffle_epi8(firsts, key)),
                             _mm256_cmpeq_epi8(next, _mm256_shuffle_epi8(seconds, key))),
            _mm256_cmpeq_epi8(after, _mm256_shuffle_epi8(thirds, key)));
        const __m256i found =
            _mm256_or_si256(_mm256_and_si256(wideIs(here, '\\'), wideIs(next, 'u')), starts);
        if (const std::uint32_t hits = std::uint32_t(_mm256_movemask_epi8(found)))
            return Hits{at, at + 32, hits};
    }
    return ranOut(at);
}

// A lookup repeated in each of the four lanes a 64-byte shuffle works in.
constexpr std::array<char, 64> inLanes(const std::array<char, 16>& lookup)
{
    std::array<char, 64> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = lookup[i % lookup.size()];
    return all;
}
template <Names names>
alignas(64) constexpr std::array<char, 64> headFirsts = inLanes(headLookup<names>.firsts);
template <Names names>
alignas(64) constexpr std::array<char, 64> headSeconds = inLanes(headLookup<names>.seconds);
template <Names names>
alignas(64) constexpr std::array<char, 64> headThirds = inLanes(headLookup<names>.thirds);

// headNamesWide over 64 places at a time, each test's answer a mask of its own: the same
// lookups, with the same places.
template <Names names>
__attribute__((target("avx512f,avx512bw"))) Hits headNamesWidest(const char* bytes, qsizetype at,
                                                                 qsizetype size)
{
    const __m512i firsts = _mm512_load_si512(headFirsts<names>.data());
    const __m512i seconds = _mm512_load_si512(headSeconds<names>.data());
    const __m512i thirds = _mm512_load_si512(headThirds<names>.data());
    const __m512i lowBits = _mm512_set1_epi8(7);
    const __m512i bit3 = _mm512_set1_epi8(8);
    const __m512i backslash = _mm512_set1_epi8('\\');
    const __m512i u = _mm512_set1_epi8('u');
    for (; at + 66 <= size; at += 64) {
        const __m512i here = _mm512_loadu_si512(bytes + at);
        const __m512i next = _mm512_loadu_si512(bytes + at + 1);
        const __m512i after = _mm512_loadu_si512(bytes + at + 2);
        const __m512i key = _mm512_or_si512(_mm512_and_si512(next, lowBits),
                                            _mm512_and_si512(_mm512_srli_epi16(next, 1), bit3));
        const __mmask64 firstMatches =
            _mm512_cmpeq_epi8_mask(here, _mm512_shuffle_epi8(firsts, key));
        const __mmask64 secondMatches =
            _mm512_mask_cmpeq_epi8_mask(firstMatches, next, _mm512_shuffle_epi8(seconds, key));
        const __mmask64 starts =
            _mm512_mask_cmpeq_epi8_mask(secondMatches, after, _mm512_shuffle_epi8(thirds, key));
        const __mmask64 escapes =
            _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(here, backslash), next, u);
        if (const std::uint64_t found = starts | escapes)
            return Hits{at, at + 64, found};
    }
    return ranOut(at);
}
#endif

// Title ends: a dash and a quote six apart, which both title markers end in.

Hits titleEndsPlain(const char* bytes, qsizetype from, qsizetype size)
{
    return plainHits(from, size - 6,
                     [bytes](qsizetype at) { return bytes[at] == '-' && bytes[at + 6] == '"'; });
}

#if defined(__x86_64__)
Hits titleEndsNarrow(const char* bytes, qsizetype at, qsizetype size)
{
    const __m128i dash = _mm_set1_epi8('-');
    const __m128i quote = _mm_set1_epi8('"');
    const auto pairs = [&](qsizetype from) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from));
        const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + from + 6));
        return _mm_and_si128(_mm_cmpeq_epi8(first, dash), _mm_cmpeq_epi8(last, quote));
    };
    return narrowBlocks(at, size, 6, pairs);
}
#endif

#if defined(__x86_64__)
__attribute__((target("avx2"), always_inline)) inline __m256i widePairs(const char* at,
                                                                        __m256i dash, __m256i quote)
{
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 6));
    return _mm256_and_si256(_mm256_cmpeq_epi8(first, dash), _mm256_cmpeq_epi8(last, quote));
}

// The first block of 64 places from `at` on that holds a pair. The loop makes no call, so the
// values it compares with stay in registers from block to block.
__attribute__((target("avx2"))) Hits titleEndsWide(const char* bytes, qsizetype at, qsizetype size)
{
    const __m256i dash = _mm256_set1_epi8('-');
    const __m256i quote = _mm256_set1_epi8('"');
    for (; at + 64 + 6 <= size; at += 64) {
        const __m256i a = widePairs(bytes + at, dash, quote);
        const __m256i b = widePairs(bytes + at + 32, dash, quote);
        if (_mm256_testz_si256(_mm256_or_si256(a, b), _mm256_or_si256(a, b)))
            continue;
        return Hits{at, at + 64,
                    std::uint64_t(std::uint32_t(_mm256_movemask_epi8(a))) |
                        std::uint64_t(std::uint32_t(_mm256_movemask_epi8(b))) << 32};
    }
    return ranOut(at);
}
#endif

#if defined(__x86_64__)
constexpr Looks tailTypeLooks = {tailTypesPlain, tailTypesNarrow, tailTypesWide, tailTypesWidest};
constexpr Looks headNameLooks = {headNamesPlain<Names::all>, headNamesNarrow<Names::all>,
                                 headNamesWide<Names::all>, headNamesWidest<Names::all>};
constexpr Looks headFolderLooks = {headNamesPlain<Names::folder>, headNamesNarrow<Names::folder>,
                                   headNamesWide<Names::folder>, headNamesWidest<Names::folder>};
constexpr Looks titleEndLooks = {titleEndsPlain, titleEndsNarrow, titleEndsWide, nullptr};
#else
constexpr Looks tailTypeLooks = {tailTypesPlain, nullptr, nullptr, nullptr};
constexpr Looks headNameLooks = {headNamesPlain<Names::all>, nullptr, nullptr, nullptr};
constexpr Looks headFolderLooks = {headNamesPlain<Names::folder>, nullptr, nullptr, nullptr};
constexpr Looks titleEndLooks = {titleEndsPlain, nullptr, nullptr, nullptr};
#endif

} // namespace

Hits tailTypes(const char* bytes, qsizetype from, qsizetype size)
{
    return lookWith(tailTypeLooks, bytes, from, size);
}

Hits headNames(const char* bytes, qsizetype from, qsizetype size)
{
    return lookWith(headNameLooks, bytes, from, size);
}

Hits headFolders(const char* bytes, qsizetype from, qsizetype size)
{
    return lookWith(headFolderLooks, bytes, from, size);
}

Hits titleEnds(const char* bytes, qsizetype from, qsizetype size)
{
    return lookWith(titleEndLooks, bytes, from, size);
}

} // namespace purrlot::MarkerScan
