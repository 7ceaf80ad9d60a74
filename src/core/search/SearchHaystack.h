#pragma once

#include "core/base/MaybeText.h"
#include "core/search/FoldedText.h"
#include "core/search/SearchField.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace purrlot {

// The folded texts of an entry's eight searchable fields, packed into one shared, immutable
// block so that a search reads a few dense cache lines per entry instead of two allocations
// per field. A small summary of the bytes that begin words refuses most terms that match
// nothing without reading the block at all. Where the words start is not kept: a term finds
// them in the bytes it reads anyway, and over a long history the offsets cost two bytes a word
// of every prompt. Nor are the words' first four bytes: a list searched on every keystroke
// lays them out itself (SearchEntries), and a copy here would cost four bytes a distinct word
// of every entry, most of the block, once more.
//
// A prompt whose text is kept as Latin-1 bytes anyway (MaybeText::packed) is not copied where
// its folded text is those bytes each folded alone (in ASCII, their lower case; beyond it,
// mostly without their accents), which a longer term is compared with where they lie. Over a
// long history the prompts are most of the folded text. The folder's path and name lie in a
// block of their own, one for all the entries of a folder: a long history has a few hundred
// folders, and they were the most of what was left.
class SearchHaystack {
public:
    SearchHaystack() = default;
    explicit SearchHaystack(const std::array<std::optional<FoldedText>, 8>& fields);
    // The same, with the two prompts' texts the fields were folded from: a prompt is read
    // from its text rather than copied where that text is packed Latin-1 whose characters,
    // each folded alone, give its folded text.
    SearchHaystack(const std::array<std::optional<FoldedText>, 8>& fields,
                   const MaybeText& firstPrompt, const MaybeText& lastPrompt);

    bool has(SearchField field) const { return (m_present >> index(field)) & 1u; }

    // The word-prefix test against one field, or against any field.
    bool hasPrefix(SearchField field, std::span<const std::uint8_t> term) const;
    bool anyHasPrefix(std::span<const std::uint8_t> term) const;

    // The field's folded text as it was packed; nothing when the field is absent.
    std::optional<FoldedText> field(SearchField field) const;

    // False when the term surely starts no word here; decided without reading the block.
    bool mayStartWith(std::span<const std::uint8_t> term) const;

    // Where the packed block lies, so a caller walking many entries can fetch ahead. The
    // folder's texts lie in another, shared by the entries of the folder.
    const void* block() const { return m_block.get(); }
    // The folded bytes the entry's own block holds: neither the folder's nor those of a prompt
    // read from its own text.
    std::size_t ownBytes() const;

    // What decides a term of up to four bytes, for a list that lays it out next to other
    // entries': the summary of the bytes that begin words and which fields are present, with
    // `appendWordPrefixes`.
    struct Summary {
        std::array<std::uint64_t, 2> asciiStarts{};
        std::uint64_t firstPairs = 0;
        std::uint8_t present = 0;

        // False when the term surely starts no word; the same test as `mayStartWith`.
        bool mayStartWith(std::span<const std::uint8_t> term) const
        {
            const std::uint8_t first = term[0];
            if (first < 0x80 && !((asciiStarts[first >> 6] >> (first & 63u)) & 1u))
                return false;
            return term.size() < 2 || ((firstPairs >> pairBit(first, term[1])) & 1u);
        }
    };
    Summary summary() const { return {m_asciiStarts, m_firstPairs, m_present}; }
    // Appends the first four bytes of the word starts (0xFF past a field's end), each once, in
    // the order they first occur, field by field.
    void appendWordPrefixes(std::vector<std::uint32_t>& out) const;

    bool operator==(const SearchHaystack& other) const;

    static unsigned pairBit(std::uint8_t first, std::uint8_t second)
    {
        return (first * 31u + second) & 63u;
    }

private:
    static unsigned index(SearchField field)
    {
        return static_cast<unsigned>(SearchFields::rawValue(field));
    }
    // Tests the word starts of the fields [from, to) against the term, which is not empty.
    bool scan(unsigned from, unsigned to, std::span<const std::uint8_t> term) const;
    // The prompt text field `k` is read from, when it is read from one; else nothing.
    const MaybeText* outside(unsigned k) const;
    // Where the block's offsets and bytes lie, for offsets of one width.
    template <typename Offset> struct Offsets {
        const Offset* ends; // where each field's bytes end, eight values
        const std::uint8_t* bytes;

        std::size_t begin(unsigned k) const { return k == 0 ? 0 : ends[k - 1]; }
        std::size_t byteCount() const { return ends[7]; }
    };
    class Block;
    template <typename Offset> static Offsets<Offset> offsetsAs(const Block& block);
    // `use` called with the block's offsets as they are stored.
    template <typename Use> static decltype(auto) withOffsets(const Block& block, Use&& use);
    // A block of the fields in `which`.
    static Block pack(const std::array<std::optional<FoldedText>, 8>& fields, std::uint8_t which);
    // The block of the folder's fields in `which`: the one already made for the same texts
    // where there is one.
    static Block folderBlock(const std::array<std::optional<FoldedText>, 8>& fields,
                             std::uint8_t which);
    // Where the folded bytes of a present field that is not read from a prompt's own text lie.
    std::pair<const std::uint8_t*, const std::uint8_t*> copied(unsigned k) const;
    static bool sameBytes(const Block& a, const Block& b);

    // Which ASCII bytes begin words (exact), and which first two bytes (hashed to 64 bits).
    // Small enough to share one cache line with the entry's other hot fields.
    std::array<std::uint64_t, 2> m_asciiStarts{};
    std::uint64_t m_firstPairs = 0;
    std::uint8_t m_present = 0;
    std::uint8_t m_outside = 0;  // the fields read from the prompts' own texts
    std::uint8_t m_inFolder = 0; // the fields read from the folder's block
    // Shared by every copy of the haystack, with its count of holders in a word before it
    // rather than in a control block of its own and a second pointer to that, and the width of
    // its offsets in the word beside that one, which the pointer's alignment leaves anyway.
    class Block {
    public:
        Block() = default;
        // A block of `length` words, all zero, whose offsets are `width` bytes wide.
        static Block ofLength(std::size_t length, std::size_t width)
        {
            void* room = ::operator new(header + length * sizeof(std::int32_t));
            new (room) std::atomic<std::int32_t>(1);
            new (static_cast<char*>(room) + sizeof(std::int32_t))
                std::int32_t(static_cast<std::int32_t>(width));
            Block out;
            out.m_words = reinterpret_cast<std::int32_t*>(static_cast<char*>(room) + header);
            std::fill_n(out.m_words, length, 0);
            return out;
        }
        Block(const Block& other) : m_words(other.m_words)
        {
            if (m_words)
                holders().fetch_add(1, std::memory_order_relaxed);
        }
        Block(Block&& other) noexcept : m_words(std::exchange(other.m_words, nullptr)) {}
        Block& operator=(Block other) noexcept
        {
            std::swap(m_words, other.m_words);
            return *this;
        }
        ~Block()
        {
            if (m_words && holders().fetch_sub(1, std::memory_order_acq_rel) == 1)
                ::operator delete(reinterpret_cast<char*>(m_words) - header);
        }

        explicit operator bool() const { return m_words != nullptr; }
        // Whether this is the block's only holder.
        bool alone() const { return holders().load(std::memory_order_acquire) == 1; }
        bool operator==(const Block& other) const { return m_words == other.m_words; }
        const std::int32_t* get() const { return m_words; }
        std::int32_t* words() { return m_words; } // only while the block is being filled
        // The bytes of each offset: 1, 2 or 4.
        std::size_t width() const
        {
            return static_cast<std::size_t>(*reinterpret_cast<const std::int32_t*>(
                reinterpret_cast<const char*>(m_words) - header + sizeof(std::int32_t)));
        }

    private:
        // Eight bytes, so that the words lie as a pointer's alignment would have them.
        static constexpr std::size_t header = 8;
        std::atomic<std::int32_t>& holders() const
        {
            return *reinterpret_cast<std::atomic<std::int32_t>*>(reinterpret_cast<char*>(m_words) -
                                                                 header);
        }

        std::int32_t* m_words = nullptr;
    };
    // Offsets of the block's width (1 byte when the texts have no more than 255 bytes, 2 when
    // they have no more than 65,535, else 4), where each field's bytes end (eight values: the
    // first field's begin where the bytes do, each other's where the one before it ends, and
    // the last's end is the bytes'), padded to a word; then the bytes, four to a word. A term is
    // decided on the bytes, at each place where they hold its first byte and a word starts.
    Block m_block;
    // The folder's path and name, laid out the same; shared with every entry of the folder.
    Block m_folder;
    // The first and the last prompt, where they are read from their texts.
    MaybeText m_firstPrompt;
    MaybeText m_lastPrompt;
};

} // namespace purrlot
