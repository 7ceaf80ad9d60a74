#include "core/search/SearchHaystack.h"

#include "core/search/SearchMatcher.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace purrlot {

namespace {

constexpr unsigned fieldCount = 8;

// The words a block's offsets take, each `width` bytes wide.
constexpr std::size_t offsetWords(std::size_t width)
{
    return (fieldCount * width + 3) / 4;
}

// The first four bytes of the word starting at `at`, 0xFF past the field's end.
std::uint32_t prefixAt(const std::uint8_t* at, const std::uint8_t* end)
{
    std::uint32_t word = 0xFFFFFFFFu;
    for (std::size_t j = 0; j < 4 && at + j < end; ++j) {
        word &= ~(std::uint32_t{0xFF} << (8 * j));
        word |= std::uint32_t{at[j]} << (8 * j);
    }
    return word;
}

// The scalar whose UTF-8 begins at `at`, which lies before `end`; the bytes are whole scalars,
// as a folded text holds them.
char32_t scalarAt(const std::uint8_t* at, const std::uint8_t* end)
{
    const std::uint8_t lead = *at;
    if (lead < 0x80)
        return lead;
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (static_cast<std::size_t>(end - at) < length)
        return 0xFFFD;
    char32_t scalar = lead & (0x7Fu >> length);
    for (std::size_t j = 1; j < length; ++j)
        scalar = (scalar << 6) | (at[j] & 0x3Fu);
    return scalar;
}

bool isWordByte(std::uint8_t byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z');
}

// Whether a word of the field [begin, end) starts at `at`: its scalar is a word character
// and the one before it, in the same field, is not; as FoldedText places its starts.
bool startsWord(const std::uint8_t* begin, const std::uint8_t* end, const std::uint8_t* at)
{
    if (*at < 0x80 ? !isWordByte(*at) : !SearchMatcher::isWordCharacter(scalarAt(at, end)))
        return false;
    if (at == begin)
        return true;
    const std::uint8_t* before = at - 1;
    if (*before < 0x80)
        return !isWordByte(*before);
    while (before > begin && (*before & 0xC0u) == 0x80)
        --before;
    return !SearchMatcher::isWordCharacter(scalarAt(before, at));
}

// How a Latin-1 character folds alone: the UTF-8 of its folded text, and whether its first
// and its last scalar are word characters.
struct Latin1Fold {
    std::array<std::uint8_t, 4> bytes{};
    std::uint8_t length = 0; // none: a text that holds the character is copied folded
    bool wordFirst = false;
    bool wordLast = false;
};

const std::array<Latin1Fold, 256>& latin1Folds()
{
    static const std::array<Latin1Fold, 256> folds = [] {
        std::array<Latin1Fold, 256> out{};
        for (unsigned c = 0; c < out.size(); ++c) {
            const FoldedText f(QString(QChar(static_cast<char16_t>(c))));
            // A word that starts inside a character's folded text, after its first scalar,
            // is not looked for: no Latin-1 character folds so, but nothing is taken on trust.
            if (f.bytes.empty() || f.bytes.size() > 4 ||
                !(f.starts.empty() || (f.starts.size() == 1 && f.starts[0] == 0)))
                continue;
            Latin1Fold& fold = out[c];
            std::copy(f.bytes.begin(), f.bytes.end(), fold.bytes.begin());
            fold.length = static_cast<std::uint8_t>(f.bytes.size());
            fold.wordFirst = !f.starts.empty();
            const std::uint8_t* end = f.bytes.data() + f.bytes.size();
            const std::uint8_t* last = end - 1;
            while (last > f.bytes.data() && (*last & 0xC0u) == 0x80)
                --last;
            fold.wordLast = SearchMatcher::isWordCharacter(scalarAt(last, end));
        }
        return out;
    }();
    return folds;
}

// A prompt's packed Latin-1 text read as its folded text, each character folded alone where
// it lies; made only of a text whose folded text that is (`matches`).
class FoldedLatin1 {
public:
    explicit FoldedLatin1(QLatin1StringView text)
        : m_begin(reinterpret_cast<const std::uint8_t*>(text.data())), m_end(m_begin + text.size()),
          m_folds(latin1Folds())
    {
    }

    // Whether the folded text is this one's, bytes and word starts alike.
    bool matches(const FoldedText& folded) const
    {
        if (m_begin == m_end)
            return false;
        std::size_t at = 0;
        std::size_t start = 0;
        for (const std::uint8_t* c = m_begin; c < m_end; ++c) {
            const Latin1Fold& fold = m_folds[*c];
            if (fold.length == 0 || at + fold.length > folded.bytes.size() ||
                !std::equal(fold.bytes.begin(), fold.bytes.begin() + fold.length,
                            folded.bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                return false;
            if (startsWord(c)) {
                if (start >= folded.starts.size() ||
                    folded.starts[start] != static_cast<std::int32_t>(at))
                    return false;
                ++start;
            }
            at += fold.length;
        }
        return at == folded.bytes.size() && start == folded.starts.size();
    }

    // The word-prefix test; the term is not empty. It must fit before the text ends.
    bool hasPrefix(std::span<const std::uint8_t> term) const
    {
        const std::uint8_t first = term[0];
        for (const std::uint8_t* c = m_begin; c < m_end; ++c) {
            if (m_folds[*c].bytes[0] == first && startsWord(c) && beginsWith(c, term))
                return true;
        }
        return false;
    }

    // Calls `use` with the first four bytes of each word start's folded text, 0xFF past its
    // end, in order.
    template <typename Use> void forEachPrefix(Use&& use) const
    {
        for (const std::uint8_t* c = m_begin; c < m_end; ++c) {
            if (!startsWord(c))
                continue;
            std::uint32_t word = 0xFFFFFFFFu;
            std::size_t j = 0;
            for (const std::uint8_t* d = c; d < m_end && j < 4; ++d) {
                const Latin1Fold& fold = m_folds[*d];
                for (std::size_t b = 0; b < fold.length && j < 4; ++b, ++j) {
                    word &= ~(std::uint32_t{0xFF} << (8 * j));
                    word |= std::uint32_t{fold.bytes[b]} << (8 * j);
                }
            }
            use(word);
        }
    }

    FoldedText folded() const
    {
        FoldedText out;
        for (const std::uint8_t* c = m_begin; c < m_end; ++c) {
            const Latin1Fold& fold = m_folds[*c];
            if (startsWord(c))
                out.starts.push_back(static_cast<std::int32_t>(out.bytes.size()));
            out.bytes.insert(out.bytes.end(), fold.bytes.begin(), fold.bytes.begin() + fold.length);
        }
        return out;
    }

private:
    bool startsWord(const std::uint8_t* c) const
    {
        return m_folds[*c].wordFirst && (c == m_begin || !m_folds[c[-1]].wordLast);
    }

    // Whether the folded text from the character at `c` on begins with the term.
    bool beginsWith(const std::uint8_t* c, std::span<const std::uint8_t> term) const
    {
        std::size_t i = 0;
        for (; c < m_end && i < term.size(); ++c) {
            const Latin1Fold& fold = m_folds[*c];
            for (std::size_t b = 0; b < fold.length && i < term.size(); ++b, ++i) {
                if (fold.bytes[b] != term[i])
                    return false;
            }
        }
        return i == term.size();
    }

    const std::uint8_t* m_begin;
    const std::uint8_t* m_end;
    const std::array<Latin1Fold, 256>& m_folds;
};

} // namespace

SearchHaystack::SearchHaystack(const std::array<std::optional<FoldedText>, 8>& fields)
    : SearchHaystack(fields, MaybeText(), MaybeText())
{
}

SearchHaystack::SearchHaystack(const std::array<std::optional<FoldedText>, 8>& fields,
                               const MaybeText& firstPrompt, const MaybeText& lastPrompt)
{
    for (const auto& [field, text, held] :
         {std::tuple(SearchField::firstPrompt, &firstPrompt, &m_firstPrompt),
          std::tuple(SearchField::lastPrompt, &lastPrompt, &m_lastPrompt)}) {
        const std::optional<FoldedText>& f = fields[index(field)];
        if (f && FoldedLatin1(text->packedBytes()).matches(*f)) {
            m_outside |= static_cast<std::uint8_t>(1u << index(field));
            *held = *text;
        }
    }
    const auto isOutside = [this](unsigned k) { return ((m_outside >> k) & 1u) != 0; };
    const unsigned folderFields =
        (1u << index(SearchField::folderName)) | (1u << index(SearchField::folderPath));
    // Offsets are 32-bit: a field that would carry its block past that is left out, so
    // absurdly long texts cost their own field and never corrupt the others.
    constexpr std::size_t limit = std::numeric_limits<std::int32_t>::max();
    std::array<std::size_t, 2> byteCounts{}; // the entry's own block's, the folder's
    for (unsigned k = 0; k < fieldCount; ++k) {
        const std::optional<FoldedText>& f = fields[k];
        if (!f)
            continue;
        const bool inFolder = ((folderFields >> k) & 1u) != 0;
        std::size_t& byteCount = byteCounts[inFolder ? 1 : 0];
        const std::size_t moreBytes = byteCount + (isOutside(k) ? 0 : f->bytes.size());
        if (moreBytes >= limit || offsetWords(4) + moreBytes / 4 + 1 >= limit)
            continue;
        m_present |= static_cast<std::uint8_t>(1u << k);
        if (inFolder)
            m_inFolder |= static_cast<std::uint8_t>(1u << k);
        byteCount = moreBytes;
    }
    // A prompt left out is read from nowhere.
    m_outside &= m_present;
    if (!isOutside(index(SearchField::firstPrompt)))
        m_firstPrompt.reset();
    if (!isOutside(index(SearchField::lastPrompt)))
        m_lastPrompt.reset();
    for (unsigned k = 0; k < fieldCount; ++k) {
        if (!((m_present >> k) & 1u))
            continue;
        const FoldedText& f = *fields[k];
        const std::size_t size = f.bytes.size();
        for (const std::int32_t s : f.starts) {
            const auto from = static_cast<std::size_t>(s);
            const std::uint8_t first = f.bytes[from];
            if (first < 0x80)
                m_asciiStarts[first >> 6] |= std::uint64_t{1} << (first & 63u);
            if (from + 1 < size)
                m_firstPairs |= std::uint64_t{1} << pairBit(first, f.bytes[from + 1]);
        }
    }
    m_block = pack(fields, static_cast<std::uint8_t>(m_present & ~m_outside & ~m_inFolder));
    if (m_inFolder)
        m_folder = folderBlock(fields, m_inFolder);
}

SearchHaystack::Block SearchHaystack::pack(const std::array<std::optional<FoldedText>, 8>& fields,
                                           std::uint8_t which)
{
    std::size_t byteCount = 0;
    for (unsigned k = 0; k < fieldCount; ++k) {
        if ((which >> k) & 1u)
            byteCount += fields[k]->bytes.size();
    }
    // Offsets of one or two bytes where the texts are short enough, as nearly all are: a start
    // and a field's end never lie past the bytes' end.
    const std::size_t width = byteCount <= std::numeric_limits<std::uint8_t>::max()    ? 1
                              : byteCount <= std::numeric_limits<std::uint16_t>::max() ? 2
                                                                                       : 4;
    const std::size_t length = offsetWords(width) + (byteCount + 3) / 4;
    Block block = Block::ofLength(length, width);
    std::int32_t* words = block.words();
    std::array<std::uint32_t, fieldCount> ends{}; // where each field's bytes end
    auto* area = reinterpret_cast<std::uint8_t*>(words + offsetWords(width));
    std::uint32_t offset = 0;
    for (unsigned k = 0; k < fieldCount; ++k) {
        if ((which >> k) & 1u) {
            const std::vector<std::uint8_t>& bytes = fields[k]->bytes;
            if (!bytes.empty())
                std::memcpy(area + offset, bytes.data(), bytes.size());
            offset += static_cast<std::uint32_t>(bytes.size());
        }
        ends[k] = offset;
    }
    auto* offsetArea = reinterpret_cast<std::uint8_t*>(words);
    if (width == 4) {
        std::memcpy(offsetArea, ends.data(), ends.size() * 4);
    } else if (width == 1) {
        for (std::size_t i = 0; i < ends.size(); ++i)
            offsetArea[i] = static_cast<std::uint8_t>(ends[i]);
    } else {
        for (std::size_t i = 0; i < ends.size(); ++i) {
            const auto narrow = static_cast<std::uint16_t>(ends[i]);
            std::memcpy(offsetArea + 2 * i, &narrow, 2);
        }
    }
    return block;
}

SearchHaystack::Block
SearchHaystack::folderBlock(const std::array<std::optional<FoldedText>, 8>& fields,
                            std::uint8_t which)
{
    // The blocks made so far, by their fields' bytes. Those no entry holds any more are let go
    // of as the table doubles: a history has a few hundred folders. Never destroyed, as
    // entries may be made and let go of while the program ends.
    struct Known {
        std::mutex lock;
        std::unordered_map<std::string, Block> blocks;
        std::size_t pruneAt = 256;
    };
    static Known* const known = new Known;
    std::string key(1, static_cast<char>(which));
    for (unsigned k = 0; k < fieldCount; ++k) {
        if (!((which >> k) & 1u))
            continue;
        const std::vector<std::uint8_t>& bytes = fields[k]->bytes;
        const auto size = static_cast<std::uint32_t>(bytes.size());
        key.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    const std::lock_guard guard(known->lock);
    auto [at, made] = known->blocks.try_emplace(std::move(key));
    if (!made)
        return at->second;
    at->second = pack(fields, which);
    Block out = at->second;
    if (known->blocks.size() >= known->pruneAt) {
        std::erase_if(known->blocks, [](const auto& one) { return one.second.alone(); });
        known->pruneAt = std::max<std::size_t>(256, 2 * known->blocks.size());
    }
    return out;
}

template <typename Offset>
SearchHaystack::Offsets<Offset> SearchHaystack::offsetsAs(const Block& block)
{
    return {reinterpret_cast<const Offset*>(block.get()),
            reinterpret_cast<const std::uint8_t*>(block.get() + offsetWords(sizeof(Offset)))};
}

template <typename Use> decltype(auto) SearchHaystack::withOffsets(const Block& block, Use&& use)
{
    const std::size_t width = block.width();
    if (width == 1)
        return use(offsetsAs<std::uint8_t>(block));
    if (width == 2)
        return use(offsetsAs<std::uint16_t>(block));
    return use(offsetsAs<std::uint32_t>(block));
}

std::pair<const std::uint8_t*, const std::uint8_t*> SearchHaystack::copied(unsigned k) const
{
    return withOffsets(((m_inFolder >> k) & 1u) ? m_folder : m_block, [k](const auto o) {
        return std::pair(o.bytes + o.begin(k), o.bytes + o.ends[k]);
    });
}

std::size_t SearchHaystack::ownBytes() const
{
    if (!m_block)
        return 0;
    return withOffsets(m_block, [](const auto o) { return o.byteCount(); });
}

bool SearchHaystack::mayStartWith(std::span<const std::uint8_t> term) const
{
    return summary().mayStartWith(term);
}

void SearchHaystack::appendWordPrefixes(std::vector<std::uint32_t>& out) const
{
    if (!m_block)
        return;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seen; // prefix, place
    for (unsigned k = 0; k < fieldCount; ++k) {
        if (!((m_present >> k) & 1u))
            continue;
        if (const MaybeText* text = outside(k)) {
            FoldedLatin1(text->packedBytes()).forEachPrefix([&](std::uint32_t prefix) {
                seen.emplace_back(prefix, static_cast<std::uint32_t>(seen.size()));
            });
            continue;
        }
        const auto [begin, end] = copied(k);
        for (const std::uint8_t* at = begin; at < end; ++at) {
            if ((*at & 0xC0u) != 0x80 && startsWord(begin, end, at))
                seen.emplace_back(prefixAt(at, end), static_cast<std::uint32_t>(seen.size()));
        }
    }
    // Each once, in the order they first occur: a word repeated within an entry (common in
    // prompts) decides nothing its first occurrence does not.
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end(),
                           [](const auto& a, const auto& b) { return a.first == b.first; }),
               seen.end());
    std::sort(seen.begin(), seen.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [prefix, place] : seen)
        out.push_back(prefix);
}

bool SearchHaystack::scan(unsigned from, unsigned to, std::span<const std::uint8_t> term) const
{
    // Each field is searched on its own: the term must fit before the field ends, so a match
    // never runs on into the next field's text. The places that hold the term's first byte
    // are found by memchr; only where the rest follows is the start of a word looked for.
    const std::size_t n = term.size();
    const std::uint8_t first = term[0];
    for (unsigned k = from; k < to; ++k) {
        if (!((m_present >> k) & 1u))
            continue;
        if (const MaybeText* text = outside(k)) {
            if (FoldedLatin1(text->packedBytes()).hasPrefix(term))
                return true;
            continue;
        }
        const auto [begin, end] = copied(k);
        if (static_cast<std::size_t>(end - begin) < n)
            continue;
        const std::uint8_t* last = end - n; // the last place the term fits
        for (const std::uint8_t* at = begin; at <= last; ++at) {
            at = static_cast<const std::uint8_t*>(
                std::memchr(at, first, static_cast<std::size_t>(last - at) + 1));
            if (!at)
                break;
            if (std::equal(term.begin() + 1, term.end(), at + 1) && startsWord(begin, end, at))
                return true;
        }
    }
    return false;
}

const MaybeText* SearchHaystack::outside(unsigned k) const
{
    if (!((m_outside >> k) & 1u))
        return nullptr;
    return k == index(SearchField::firstPrompt) ? &m_firstPrompt : &m_lastPrompt;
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
    return scan(k, k + 1, term);
}

bool SearchHaystack::anyHasPrefix(std::span<const std::uint8_t> term) const
{
    if (term.empty())
        return m_present != 0;
    if (!mayStartWith(term))
        return false;
    if (term.size() == 1 && term[0] < 0x80)
        return true; // the summary of ASCII first bytes is exact
    return scan(0, fieldCount, term);
}

std::optional<FoldedText> SearchHaystack::field(SearchField field) const
{
    if (!has(field))
        return std::nullopt;
    const unsigned k = index(field);
    FoldedText out;
    if (const MaybeText* text = outside(k))
        return FoldedLatin1(text->packedBytes()).folded();
    const auto [begin, end] = copied(k);
    out.bytes.assign(begin, end);
    for (const std::uint8_t* at = begin; at < end; ++at) {
        if ((*at & 0xC0u) != 0x80 && startsWord(begin, end, at))
            out.starts.push_back(static_cast<std::int32_t>(at - begin));
    }
    return out;
}

bool SearchHaystack::operator==(const SearchHaystack& other) const
{
    if (m_present != other.m_present || m_asciiStarts != other.m_asciiStarts ||
        m_firstPairs != other.m_firstPairs)
        return false;
    if (m_outside != other.m_outside) {
        // The same texts, a prompt read where it lies in one and copied in the other: only
        // the fields themselves tell.
        for (const SearchField f : SearchFields::allCases) {
            if (field(f) != other.field(f))
                return false;
        }
        return true;
    }
    if (m_inFolder != other.m_inFolder || m_firstPrompt != other.m_firstPrompt ||
        m_lastPrompt != other.m_lastPrompt)
        return false;
    return sameBytes(m_block, other.m_block) && sameBytes(m_folder, other.m_folder);
}

bool SearchHaystack::sameBytes(const Block& a, const Block& b)
{
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const auto lengthOf = [](const Block& block) {
        return withOffsets(block, [&block](const auto o) {
            return offsetWords(block.width()) + (o.byteCount() + 3) / 4;
        });
    };
    const std::size_t length = lengthOf(a);
    return a.width() == b.width() && length == lengthOf(b) &&
           std::equal(a.get(), a.get() + length, b.get());
}

} // namespace purrlot
