#pragma once

#include "core/base/MappedAllocator.h"
#include "core/search/SearchEntry.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

namespace purrlot {

// A list of search entries, each held by a shared pointer to an immutable entry. Lists made
// one after another share the entries they have in common, so a new list of mostly unchanged
// entries costs one pointer per entry rather than a copy of each. Reads like a vector of
// entries; immutable once made and safe to read on any thread; a copy shares the list.
class SearchEntries {
public:
    using Shared = std::shared_ptr<const SearchEntry>;

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = SearchEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const SearchEntry*;
        using reference = const SearchEntry&;

        const_iterator() = default;
        explicit const_iterator(const Shared* at) : m_at(at) {}

        reference operator*() const { return **m_at; }
        pointer operator->() const { return m_at->get(); }
        reference operator[](difference_type n) const { return *m_at[n]; }
        const_iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(m_at++); }
        const_iterator& operator--()
        {
            --m_at;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(m_at--); }
        const_iterator& operator+=(difference_type n)
        {
            m_at += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n)
        {
            m_at -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b)
        {
            return a.m_at - b.m_at;
        }
        friend auto operator<=>(const_iterator, const_iterator) = default;

    private:
        const Shared* m_at = nullptr;
    };
    using iterator = const_iterator;
    using value_type = SearchEntry;
    using size_type = std::size_t;

    // What a search reads of every entry of a laid-out list, in entry order: one after
    // another, so a walk over the list streams memory instead of following a pointer per
    // entry and another to its folded texts.
    // The source and the flag lie in the room the summary's alignment leaves after it.
    struct Row {
        Date lastActive;
        [[no_unique_address]] SearchHaystack::Summary summary;
        SearchSource source = SearchSource::terminal;
        bool isHidden = false;
        // Where the entry's word prefixes begin in `codes` or `prefixes`; they end where the
        // next entry's begin.
        std::uint32_t prefixesAt = 0;
    };
    // Each entry's distinct word prefixes, in entry order. Over a long history few prefixes
    // are told apart compared with how often they occur, so the list holds each once, in byte
    // order, and an entry's as their places in that table (two bytes each rather than four):
    // the prefixes a term begins then lie at one stretch of places. A list whose table would
    // outgrow sixteen-bit places holds the prefixes themselves instead.
    struct Layout {
        // Made anew on each publication: their blocks are mappings of their own.
        std::vector<Row, MappedAllocator<Row>> rows;
        // The distinct prefixes, each as its four bytes read most significant first, so that
        // numeric order is byte order; shared with the lists before and after that hold the
        // same ones. None when the list holds its prefixes themselves.
        std::shared_ptr<const std::vector<std::uint32_t>> table;
        // Places in `table`, when there is one.
        std::vector<std::uint16_t, MappedAllocator<std::uint16_t>> codes;
        // The prefixes themselves, when there is none.
        std::vector<std::uint32_t, MappedAllocator<std::uint32_t>> prefixes;

        // How many word prefixes the row has.
        std::uint32_t prefixCount(std::size_t row) const
        {
            const std::size_t end = row + 1 < rows.size() ? rows[row + 1].prefixesAt
                                    : table               ? codes.size()
                                                          : prefixes.size();
            return static_cast<std::uint32_t>(end - rows[row].prefixesAt);
        }
        // The row's word prefixes (as `SearchHaystack::appendWordPrefixes` gives them).
        std::vector<std::uint32_t> prefixesOf(std::size_t row) const;
    };
    // The most places sixteen bits tell apart.
    static constexpr std::size_t mostCoded = std::size_t{1} << 16;
    enum class LaidOut : std::uint8_t { no, yes };

    SearchEntries() = default;
    // Each entry copied once into an entry of its own.
    explicit SearchEntries(const std::vector<SearchEntry>& entries);
    // Entries shared with their other holders; none may be null. Laid out, the list also
    // holds what a search reads of each entry side by side (a published list, searched on
    // every keystroke). An entry that `before`, a laid-out list, holds too has its word prefixes
    // copied from there rather than worked out of its texts again: a list published many times
    // a second while the index reads differs from the one before it in a few entries.
    explicit SearchEntries(std::vector<Shared> entries, LaidOut laidOut = LaidOut::no,
                           const SearchEntries* before = nullptr);

    std::size_t size() const { return shared().size(); }
    // How many entries' pointers the list has room for: all of it is kept as long as the list.
    std::size_t room() const { return m_entries ? m_entries->capacity() : 0; }
    bool empty() const { return shared().empty(); }
    const SearchEntry& operator[](std::size_t i) const { return *shared()[i]; }
    const SearchEntry& at(std::size_t i) const
    {
        if (i >= size())
            throw std::out_of_range("SearchEntries::at");
        return *shared()[i];
    }
    const SearchEntry& front() const { return *shared().front(); }
    const SearchEntry& back() const { return *shared().back(); }
    const_iterator begin() const { return const_iterator(shared().data()); }
    const_iterator end() const { return const_iterator(shared().data() + size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The entries' pointers, in order.
    std::span<const Shared> shared() const
    {
        return m_entries ? std::span<const Shared>(*m_entries) : std::span<const Shared>();
    }
    // What a search reads of each entry, side by side; nothing when the list is not laid out.
    const Layout* layout() const { return m_layout.get(); }

    // The same entries, in the same order; shared entries are not compared field by field.
    bool operator==(const SearchEntries& other) const;
    bool operator==(const std::vector<SearchEntry>& other) const;
    // Whether every entry is the very same one, in the same order.
    bool sharesAll(std::span<const Shared> other) const;

private:
    // Held apart from the list, so that a copy costs two pointers and a walk that outlives
    // its caller's list can keep what it reads.
    std::shared_ptr<const std::vector<Shared>> m_entries;
    std::shared_ptr<const Layout> m_layout;
};

} // namespace purrlot
