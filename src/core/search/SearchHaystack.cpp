#include "core/search/SearchHaystack.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace purrlot {

namespace {

constexpr unsigned fieldCount = 8;
constexpr std::size_t lengthIndex = 0;
constexpr std::size_t countIndex = 1;
constexpr std::size_t distinctIndex = 2;
constexpr std::size_t widthIndex = 3; // the bytes of each offset: 1, 2 or 4
constexpr std::size_t prefixIndex = 4;
constexpr std::size_t boundCount = 2 * (fieldCount + 1);

std::uint32_t packed(std::span<const std::uint8_t> bytes)
{
    std::uint32_t word = 0;
    for (std::size_t j = 0; j < bytes.size() && j < 4; ++j)
        word |= std::uint32_t{bytes[j]} << (8 * j);
    return word;
}

// The first four bytes of the word starting at `from`, 0xFF past the text's end.
std::uint32_t prefixAt(const std::vector<std::uint8_t>& bytes, std::size_t from)
{
    std::uint32_t word = 0xFFFFFFFFu;
    for (std::size_t j = 0; j < 4 && from + j < bytes.size(); ++j) {
        word &= ~(std::uint32_t{0xFF} << (8 * j));
        word |= std::uint32_t{bytes[from + j]} << (8 * j);
    }
    return word;
}

} // namespace

SearchHaystack::SearchHaystack(const std::array<std::optional<FoldedText>, 8>& fields)
{
    // Offsets are 32-bit: a field that would carry the block past that is left out, so
    // absurdly long texts cost their own field and never corrupt the others.
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max();
    std::array<bool, fieldCount> kept{};
    std::size_t count = 0;
    std::size_t byteCount = 0;
    for (unsigned k = 0; k < fieldCount; ++k) {
        const std::optional<FoldedText>& f = fields[k];
        if (!f)
            continue;
        const std::size_t moreCount = count + f->starts.size();
        const std::size_t moreBytes = byteCount + f->bytes.size();
        if (moreBytes >= limit ||
            prefixIndex + boundCount + 2 * moreCount + moreBytes / 4 + 1 >= limit)
            continue;
        kept[k] = true;
        count = moreCount;
        byteCount = moreBytes;
    }
    // Every word start's first four bytes, each once, in the order they first occur: a list
    // that lays entries out for searching copies these, as a word repeated within an entry
    // (common in prompts) decides nothing its first occurrence does not, and a search stops
    // at the first that matches.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen; // prefix, place
    seen.reserve(count);
    for (unsigned k = 0; k < fieldCount; ++k) {
        if (!kept[k])
            continue;
        const FoldedText& f = *fields[k];
        for (const std::int32_t s : f.starts) {
            seen.emplace_back(prefixAt(f.bytes, static_cast<std::size_t>(s)),
                              static_cast<std::uint32_t>(seen.size()));
        }
    }
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               seen.end());
    std::sort(seen.begin(), seen.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::uint32_t> distinct;
    distinct.reserve(seen.size());
    for (const auto& [prefix, place] : seen)
        distinct.push_back(prefix);

    // Offsets of one or two bytes where the texts are short enough, as nearly all are: a start
    // and a field's end never lie past the bytes' end.
    const std::size_t width = byteCount <= std::numeric_limits<std::uint8_t>::max()    ? 1
                              : byteCount <= std::numeric_limits<std::uint16_t>::max() ? 2
                                                                                       : 4;
    const std::size_t offsetWords = ((boundCount + count) * width + 3) / 4;
    const std::size_t length = prefixIndex + distinct.size() + offsetWords + (byteCount + 3) / 4;
    Block block = Block::ofLength(length);
    std::int32_t* words = block.words();
    words[lengthIndex] = static_cast<std::int32_t>(length);
    words[countIndex] = static_cast<std::int32_t>(count);
    words[distinctIndex] = static_cast<std::int32_t>(distinct.size());
    words[widthIndex] = static_cast<std::int32_t>(width);
    if (!distinct.empty())
        std::memcpy(words + prefixIndex, distinct.data(), distinct.size() * sizeof(std::uint32_t));
    std::vector<std::uint32_t> offsets; // the starts' bounds, the bytes' bounds, the starts
    offsets.resize(boundCount + count);
    std::uint32_t* startsBy = offsets.data();
    std::uint32_t* bytesBy = startsBy + fieldCount + 1;
    std::uint32_t* start = bytesBy + fieldCount + 1;
    auto* area = reinterpret_cast<std::uint8_t*>(words + prefixIndex + distinct.size() + offsetWords);

    std::uint32_t at = 0;
    std::uint32_t offset = 0;
    for (unsigned k = 0; k < fieldCount; ++k) {
        startsBy[k] = at;
        bytesBy[k] = offset;
        const std::optional<FoldedText>& f = fields[k];
        if (!kept[k])
            continue;
        m_present |= static_cast<std::uint8_t>(1u << k);
        const std::size_t size = f->bytes.size();
        for (const std::int32_t s : f->starts) {
            const auto from = static_cast<std::size_t>(s);
            start[at] = offset + static_cast<std::uint32_t>(s);
            ++at;
            const std::uint8_t first = f->bytes[from];
            if (first < 0x80)
                m_asciiStarts[first >> 6] |= std::uint64_t{1} << (first & 63u);
            if (from + 1 < size)
                m_firstPairs |= std::uint64_t{1} << pairBit(first, f->bytes[from + 1]);
        }
        if (size > 0)
            std::memcpy(area + offset, f->bytes.data(), size);
        offset += static_cast<std::uint32_t>(size);
    }
    startsBy[fieldCount] = at;
    bytesBy[fieldCount] = offset;
    auto* offsetArea = reinterpret_cast<std::uint8_t*>(words + prefixIndex + distinct.size());
    if (width == 4) {
        std::memcpy(offsetArea, offsets.data(), offsets.size() * 4);
    } else if (width == 1) {
        for (std::size_t i = 0; i < offsets.size(); ++i)
            offsetArea[i] = static_cast<std::uint8_t>(offsets[i]);
    } else {
        for (std::size_t i = 0; i < offsets.size(); ++i) {
            const auto narrow = static_cast<std::uint16_t>(offsets[i]);
            std::memcpy(offsetArea + 2 * i, &narrow, 2);
        }
    }
    m_block = std::move(block);
}

const std::uint32_t* SearchHaystack::prefixes() const
{
    return reinterpret_cast<const std::uint32_t*>(m_block.get() + prefixIndex);
}

template <typename Offset> SearchHaystack::Offsets<Offset> SearchHaystack::offsetsAs() const
{
    const std::size_t count = static_cast<std::size_t>(startCount());
    const auto* at = reinterpret_cast<const Offset*>(m_block.get() + prefixIndex +
                                                     m_block[distinctIndex]);
    const auto* area = reinterpret_cast<const std::uint8_t*>(m_block.get() + prefixIndex +
                                                             m_block[distinctIndex]) +
                       ((boundCount + count) * sizeof(Offset) + 3) / 4 * 4;
    return {at, at + fieldCount + 1, at + boundCount, area};
}

template <typename Use> decltype(auto) SearchHaystack::withOffsets(Use&& use) const
{
    if (m_block[widthIndex] == 1)
        return use(offsetsAs<std::uint8_t>());
    if (m_block[widthIndex] == 2)
        return use(offsetsAs<std::uint16_t>());
    return use(offsetsAs<std::uint32_t>());
}

bool SearchHaystack::mayStartWith(std::span<const std::uint8_t> term) const
{
    return summary().mayStartWith(term);
}

std::span<const std::uint32_t> SearchHaystack::distinctWordPrefixes() const
{
    if (!m_block)
        return {};
    return {prefixes(), static_cast<std::size_t>(m_block[distinctIndex])};
}

bool SearchHaystack::anyDistinctPrefix(std::span<const std::uint8_t> term) const
{
    const std::size_t head = std::min<std::size_t>(term.size(), 4);
    const std::uint32_t mask = head == 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * head)) - 1;
    const std::uint32_t want = packed(term);
    for (const std::uint32_t prefix : distinctWordPrefixes()) {
        if ((prefix & mask) == want)
            return true;
    }
    return false;
}

bool SearchHaystack::scan(std::uint32_t from, std::uint32_t to,
                          std::span<const std::uint8_t> term) const
{
    // Each start is tested where its field's bytes lie: the term must fit before the field
    // ends, so a match never runs on into the next field's text.
    return withOffsets([&](const auto o) {
        const std::size_t n = term.size();
        const std::uint8_t first = term[0];
        auto k = static_cast<std::size_t>(
            std::upper_bound(o.startsBy, o.startsBy + fieldCount, from) - o.startsBy - 1);
        for (std::uint32_t i = from; i < to; ++i) {
            while (i >= o.startsBy[k + 1])
                ++k;
            const std::size_t s = o.starts[i];
            if (o.bytes[s] != first || o.bytesBy[k + 1] - s < n)
                continue;
            if (std::equal(term.begin() + 1, term.end(), o.bytes + s + 1))
                return true;
        }
        return false;
    });
}

bool SearchHaystack::hasPrefix(SearchField field, std::span<const std::uint8_t> term) const
{
    if (!has(field))
        return false;
    if (term.empty())
        return true;
    if (!mayStartWith(term))
        return false;
    const unsigned k = index(field);
    const auto [from, to] = withOffsets([k](const auto o) {
        return std::pair<std::uint32_t, std::uint32_t>(o.startsBy[k], o.startsBy[k + 1]);
    });
    return scan(from, to, term);
}

bool SearchHaystack::anyHasPrefix(std::span<const std::uint8_t> term) const
{
    if (term.empty())
        return m_present != 0;
    if (!mayStartWith(term))
        return false;
    if (term.size() == 1 && term[0] < 0x80)
        return true; // the summary of ASCII first bytes is exact
    // Each distinct first four bytes once: this alone decides a term of up to four bytes.
    if (!anyDistinctPrefix(term))
        return false;
    return term.size() <= 4 || scan(0, static_cast<std::uint32_t>(startCount()), term);
}

std::optional<FoldedText> SearchHaystack::field(SearchField field) const
{
    if (!has(field))
        return std::nullopt;
    const unsigned k = index(field);
    FoldedText out;
    withOffsets([&](const auto o) {
        const std::uint32_t begin = o.bytesBy[k];
        out.bytes.assign(o.bytes + begin, o.bytes + o.bytesBy[k + 1]);
        for (std::uint32_t i = o.startsBy[k]; i < o.startsBy[k + 1]; ++i)
            out.starts.push_back(static_cast<std::int32_t>(o.starts[i] - begin));
    });
    return out;
}

bool SearchHaystack::operator==(const SearchHaystack& other) const
{
    if (m_present != other.m_present || m_asciiStarts != other.m_asciiStarts ||
        m_firstPairs != other.m_firstPairs)
        return false;
    if (!m_block || !other.m_block)
        return m_block == other.m_block;
    const std::int32_t length = m_block[lengthIndex];
    return length == other.m_block[lengthIndex] &&
           std::equal(m_block.get(), m_block.get() + length, other.m_block.get());
}

} // namespace purrlot
