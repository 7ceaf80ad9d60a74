#include "core/claudeapp/MarkerSearch.h"

#include "core/base/VectorWidth.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace purrlot {

namespace {

// One marker still looked for, two bytes or longer.
struct Wanted {
    const char* bytes;
    qsizetype size;
    std::size_t needle;
};

// The most markers one pass looks for; more take a pass for each such group.
constexpr std::size_t groupSize = 16;

struct Hit {
    qsizetype at;
    std::size_t wanted; // in the group
};

bool holdsAt(const char* bytes, qsizetype at, const Wanted& wanted)
{
    return std::memcmp(bytes + at + 1, wanted.bytes + 1, std::size_t(wanted.size - 1)) == 0;
}

// The first place from `from` on where one of `group` starts, a place at a time: the reference
// the wider passes agree with, and the end of every pass where its blocks no longer fit.
std::optional<Hit> firstPlain(QByteArrayView bytes, qsizetype from, std::span<const Wanted> group)
{
    std::array<std::uint16_t, 256> starting{};
    for (std::size_t k = 0; k < group.size(); ++k)
        starting[std::uint8_t(group[k].bytes[0])] |= std::uint16_t(1u << k);
    const char* data = bytes.data();
    for (qsizetype at = from; at < bytes.size(); ++at) {
        for (unsigned mask = starting[std::uint8_t(data[at])]; mask != 0; mask &= mask - 1) {
            const auto k = std::size_t(std::countr_zero(mask));
            const Wanted& wanted = group[k];
            if (at + wanted.size <= bytes.size() && data[at + 1] == wanted.bytes[1] &&
                data[at + wanted.size - 1] == wanted.bytes[wanted.size - 1] &&
                holdsAt(data, at, wanted))
                return Hit{at, k};
        }
    }
    return std::nullopt;
}

// How far past a block's first place the wider passes load: to the last byte of the longest
// marker starting at its last place.
qsizetype reachOf(std::span<const Wanted> group)
{
    qsizetype longest = 0;
    for (const Wanted& wanted : group)
        longest = std::max(longest, wanted.size);
    return longest - 1;
}

// Of the places in `mask` (bit i for `at + i`) where a marker's first two and last bytes
// stand, the first where the whole marker does.
std::optional<qsizetype> firstWhole(const char* data, qsizetype at, std::uint64_t mask,
                                    const Wanted& wanted)
{
    for (; mask != 0; mask &= mask - 1) {
        const qsizetype place = at + std::countr_zero(mask);
        if (holdsAt(data, place, wanted))
            return place;
    }
    return std::nullopt;
}

// The first whole marker among the places each one's `maskOf(k)` gives for the block at `at`.
template <typename MaskOf>
std::optional<Hit> firstInBlock(const char* data, qsizetype at, std::span<const Wanted> group,
                                MaskOf maskOf)
{
    std::optional<Hit> first;
    for (std::size_t k = 0; k < group.size(); ++k) {
        if (const auto place = firstWhole(data, at, maskOf(k), group[k]);
            place && (!first || *place < first->at))
            first = Hit{*place, k};
    }
    return first;
}

#if defined(__x86_64__)
// A block of places at a time: only where a marker's first two bytes and its last all stand
// is the rest compared. The markers are names in the app's values, whose ends seldom meet at
// their distance in prose, so the pass seldom stops.
std::optional<Hit> firstNarrow(QByteArrayView bytes, qsizetype from, std::span<const Wanted> group)
{
    constexpr qsizetype width = 16;
    const char* data = bytes.data();
    const qsizetype reach = reachOf(group);
    __m128i firsts[groupSize], seconds[groupSize], lasts[groupSize];
    for (std::size_t k = 0; k < group.size(); ++k) {
        firsts[k] = _mm_set1_epi8(group[k].bytes[0]);
        seconds[k] = _mm_set1_epi8(group[k].bytes[1]);
        lasts[k] = _mm_set1_epi8(group[k].bytes[group[k].size - 1]);
    }
    const auto load = [data](qsizetype at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
    };
    const auto starts = [&](qsizetype at, __m128i here, __m128i next, std::size_t k) {
        return _mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(here, firsts[k]), _mm_cmpeq_epi8(next, seconds[k])),
            _mm_cmpeq_epi8(load(at + group[k].size - 1), lasts[k]));
    };
    qsizetype at = from;
    for (; at + width + reach <= bytes.size(); at += width) {
        const __m128i here = load(at);
        const __m128i next = load(at + 1);
        __m128i any = _mm_setzero_si128();
        for (std::size_t k = 0; k < group.size(); ++k)
            any = _mm_or_si128(any, starts(at, here, next, k));
        if (_mm_movemask_epi8(any) == 0)
            continue;
        if (const std::optional<Hit> first = firstInBlock(data, at, group, [&](std::size_t k) {
                return std::uint64_t(unsigned(_mm_movemask_epi8(starts(at, here, next, k))));
            }))
            return first;
    }
    return firstPlain(bytes, at, group);
}

__attribute__((target("avx2"), always_inline)) inline __m256i wideLoad(const char* at)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

__attribute__((target("avx2"), always_inline)) inline __m256i
wideStarts(const char* at, __m256i here, __m256i next, qsizetype lastAt, __m256i first,
           __m256i second, __m256i last)
{
    return _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpeq_epi8(here, first), _mm256_cmpeq_epi8(next, second)),
        _mm256_cmpeq_epi8(wideLoad(at + lastAt), last));
}

// firstNarrow, twice as many places at a time.
__attribute__((target("avx2"))) std::optional<Hit> firstWide(QByteArrayView bytes, qsizetype from,
                                                             std::span<const Wanted> group)
{
    constexpr qsizetype width = 32;
    const char* data = bytes.data();
    const qsizetype reach = reachOf(group);
    __m256i firsts[groupSize], seconds[groupSize], lasts[groupSize];
    qsizetype lastAt[groupSize];
    for (std::size_t k = 0; k < group.size(); ++k) {
        firsts[k] = _mm256_set1_epi8(group[k].bytes[0]);
        seconds[k] = _mm256_set1_epi8(group[k].bytes[1]);
        lasts[k] = _mm256_set1_epi8(group[k].bytes[group[k].size - 1]);
        lastAt[k] = group[k].size - 1;
    }
    qsizetype at = from;
    for (; at + width + reach <= bytes.size(); at += width) {
        const __m256i here = wideLoad(data + at);
        const __m256i next = wideLoad(data + at + 1);
        __m256i any = _mm256_setzero_si256();
        for (std::size_t k = 0; k < group.size(); ++k)
            any = _mm256_or_si256(
                any, wideStarts(data + at, here, next, lastAt[k], firsts[k], seconds[k], lasts[k]));
        if (_mm256_testz_si256(any, any))
            continue;
        std::uint64_t masks[groupSize];
        for (std::size_t k = 0; k < group.size(); ++k)
            masks[k] = std::uint32_t(_mm256_movemask_epi8(
                wideStarts(data + at, here, next, lastAt[k], firsts[k], seconds[k], lasts[k])));
        if (const std::optional<Hit> first =
                firstInBlock(data, at, group, [&](std::size_t k) { return masks[k]; }))
            return first;
    }
    return firstPlain(bytes, at, group);
}

// firstWide, twice as many places again, each test's answer a mask of its own that the next
// test narrows.
__attribute__((target("avx512f,avx512bw"))) std::optional<Hit>
firstWidest(QByteArrayView bytes, qsizetype from, std::span<const Wanted> group)
{
    constexpr qsizetype width = 64;
    const char* data = bytes.data();
    const qsizetype reach = reachOf(group);
    __m512i firsts[groupSize], seconds[groupSize], lasts[groupSize];
    qsizetype lastAt[groupSize];
    for (std::size_t k = 0; k < group.size(); ++k) {
        firsts[k] = _mm512_set1_epi8(group[k].bytes[0]);
        seconds[k] = _mm512_set1_epi8(group[k].bytes[1]);
        lasts[k] = _mm512_set1_epi8(group[k].bytes[group[k].size - 1]);
        lastAt[k] = group[k].size - 1;
    }
    std::uint64_t masks[groupSize];
    qsizetype at = from;
    for (; at + width + reach <= bytes.size(); at += width) {
        const __m512i here = _mm512_loadu_si512(data + at);
        const __m512i next = _mm512_loadu_si512(data + at + 1);
        std::uint64_t any = 0;
        for (std::size_t k = 0; k < group.size(); ++k) {
            const __mmask64 starts = _mm512_mask_cmpeq_epi8_mask(
                _mm512_cmpeq_epi8_mask(here, firsts[k]), next, seconds[k]);
            masks[k] = _mm512_mask_cmpeq_epi8_mask(
                starts, _mm512_loadu_si512(data + at + lastAt[k]), lasts[k]);
            any |= masks[k];
        }
        if (any == 0)
            continue;
        if (const std::optional<Hit> first =
                firstInBlock(data, at, group, [&](std::size_t k) { return masks[k]; }))
            return first;
    }
    return firstPlain(bytes, at, group);
}
#endif

// The first place from `from` on where one of `group` starts, by the widest pass the processor
// runs.
std::optional<Hit> first(QByteArrayView bytes, qsizetype from, std::span<const Wanted> group)
{
#if defined(__x86_64__)
    switch (VectorWidths::current()) {
    case VectorWidth::avx512:
        return firstWidest(bytes, from, group);
    case VectorWidth::avx2:
        return firstWide(bytes, from, group);
    case VectorWidth::sse2:
        return firstNarrow(bytes, from, group);
    case VectorWidth::scalar:
        break;
    }
#endif
    return firstPlain(bytes, from, group);
}

} // namespace

MarkerSearch::MarkerSearch(const QList<QByteArray>& markers)
{
    for (const QByteArray& marker : markers) {
        const auto same = std::find(m_needles.begin(), m_needles.end(), marker);
        m_needleOf.push_back(qsizetype(same - m_needles.begin()));
        if (same == m_needles.end()) {
            m_needles.push_back(marker);
            // Every text holds the empty one.
            m_found.push_back(marker.isEmpty() ? 1 : 0);
            m_left += marker.isEmpty() ? 0 : 1;
        }
    }
}

void MarkerSearch::lookThrough(QByteArrayView bytes)
{
    std::array<Wanted, groupSize> group;
    std::size_t next = 0; // the first needle the groups so far left out
    while (m_left > 0 && next < m_needles.size()) {
        std::size_t count = 0;
        for (; next < m_needles.size() && count < groupSize; ++next) {
            const QByteArray& needle = m_needles[next];
            if (m_found[next])
                continue;
            if (needle.size() == 1) { // its first byte is its last: no pair to look for
                if (bytes.contains(needle.front())) {
                    m_found[next] = 1;
                    --m_left;
                }
                continue;
            }
            group[count++] = Wanted{needle.constData(), needle.size(), next};
        }
        // Each marker found leaves the group, and the pass goes on for the others from the
        // place where it stood: none of them starts before it.
        for (qsizetype from = 0; count > 0;) {
            const std::optional<Hit> hit = first(bytes, from, {group.data(), count});
            if (!hit)
                break;
            m_found[group[hit->wanted].needle] = 1;
            --m_left;
            group[hit->wanted] = group[--count];
            from = hit->at;
        }
    }
}

} // namespace purrlot
