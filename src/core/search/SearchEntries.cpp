#include "core/search/SearchEntries.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

namespace purrlot {

SearchEntries::SearchEntries(const std::vector<SearchEntry>& entries)
{
    std::vector<Shared> own;
    own.reserve(entries.size());
    for (const SearchEntry& entry : entries)
        own.push_back(std::make_shared<const SearchEntry>(entry));
    m_entries = std::make_shared<const std::vector<Shared>>(std::move(own));
}

namespace {

// A prefix's bytes read most significant first: numeric order is then byte order.
std::uint32_t keyOf(std::uint32_t prefix)
{
    return __builtin_bswap32(prefix);
}

// Keys to their places in a table, looked up for each prefix of an entry laid out afresh.
class KeyPlaces {
public:
    explicit KeyPlaces(std::size_t expected)
    {
        const std::size_t size = std::bit_ceil(std::max<std::size_t>(64, 2 * expected));
        m_shift = 32 - std::countr_zero(size);
        m_keys.assign(size, empty);
        m_places.assign(size, 0);
    }

    // The key's place, or nothing when it has none yet.
    std::optional<std::uint32_t> find(std::uint32_t key) const
    {
        if (key == empty)
            return m_emptyPlace;
        for (std::size_t k = slot(key);; k = (k + 1) & (m_keys.size() - 1)) {
            if (m_keys[k] == key)
                return m_places[k];
            if (m_keys[k] == empty)
                return std::nullopt;
        }
    }
    // Gives a key that has no place yet its place; false when it had one.
    bool add(std::uint32_t key, std::uint32_t place)
    {
        if (key == empty) {
            if (m_emptyPlace)
                return false;
            m_emptyPlace = place;
            return true;
        }
        if (2 * (m_count + 1) > m_keys.size())
            grow();
        std::size_t k = slot(key);
        for (; m_keys[k] != empty; k = (k + 1) & (m_keys.size() - 1)) {
            if (m_keys[k] == key)
                return false;
        }
        m_keys[k] = key;
        m_places[k] = place;
        ++m_count;
        return true;
    }

private:
    // No prefix reads so: a word's first byte is never 0xFF.
    static constexpr std::uint32_t empty = 0xFFFFFFFFu;

    std::size_t slot(std::uint32_t key) const
    {
        return static_cast<std::size_t>((key * 0x9E3779B1u) >> m_shift);
    }
    void grow()
    {
        KeyPlaces bigger(m_keys.size());
        for (std::size_t k = 0; k < m_keys.size(); ++k) {
            if (m_keys[k] != empty)
                bigger.add(m_keys[k], m_places[k]);
        }
        bigger.m_emptyPlace = m_emptyPlace;
        *this = std::move(bigger);
    }

    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint32_t> m_places;
    std::size_t m_count = 0;
    int m_shift = 32;
    std::optional<std::uint32_t> m_emptyPlace;
};

// Lays the prefixes out as places in a table of the distinct ones, that of the list before
// where it holds them all; false, with nothing laid out, where the table would outgrow
// sixteen-bit places. `fresh` holds the distinct keys of the prefixes worked out afresh.
template <typename AddRows>
bool layTable(SearchEntries::Layout& layout, const SearchEntries::Layout* old,
              const std::vector<std::uint32_t>& sources, const std::vector<std::uint32_t>& fresh,
              std::size_t total, const AddRows& addRows)
{
    // A list before that holds its prefixes themselves has more distinct ones than a table
    // takes; this one, made of most of its entries, is laid out the same.
    if (old && !old->table)
        return false;
    static const std::vector<std::uint32_t> nothing;
    const std::vector<std::uint32_t>& oldTable = old ? *old->table : nothing;
    if (old && fresh.empty()) {
        layout.table = old->table;
        layout.codes.reserve(total);
        addRows([&](const SearchEntries::Row* was, const std::uint32_t*, std::uint32_t count) {
            if (was) { // else a new entry that starts no word
                const auto codes = old->codes.begin() + was->prefixesAt;
                layout.codes.insert(layout.codes.end(), codes, codes + count);
            }
        });
        return true;
    }
    KeyPlaces known(oldTable.size() + fresh.size());
    for (std::size_t j = 0; j < oldTable.size(); ++j)
        known.add(oldTable[j], static_cast<std::uint32_t>(j));
    std::vector<std::uint32_t> missing; // keys of prefixes the table before does not hold
    for (const std::uint32_t key : fresh) {
        if (known.add(key, 0))
            missing.push_back(key);
    }
    std::vector<std::uint32_t> remap; // a place before to its place now, where they differ
    if (!missing.empty() || !old) {
        std::sort(missing.begin(), missing.end());
        // Places no entry of this list reads any more are let go of only when the table would
        // otherwise outgrow sixteen bits: most lists follow one before that holds the same.
        std::vector<bool> kept(oldTable.size(), true);
        std::size_t keptCount = oldTable.size();
        if (keptCount + missing.size() > SearchEntries::mostCoded) {
            kept.assign(oldTable.size(), false);
            keptCount = 0;
            for (std::size_t i = 0; i < sources.size(); ++i) {
                if (sources[i] == std::numeric_limits<std::uint32_t>::max())
                    continue;
                const std::uint32_t from = old->rows[sources[i]].prefixesAt;
                const std::uint32_t count = old->prefixCount(sources[i]);
                for (std::uint32_t c = 0; c < count; ++c) {
                    const std::uint16_t code = old->codes[from + c];
                    if (!kept[code]) {
                        kept[code] = true;
                        ++keptCount;
                    }
                }
            }
        }
        if (keptCount + missing.size() > SearchEntries::mostCoded)
            return false;
        auto table = std::make_shared<std::vector<std::uint32_t>>();
        table->reserve(keptCount + missing.size());
        remap.assign(oldTable.size(), 0);
        known = KeyPlaces(keptCount + missing.size());
        auto from = missing.begin();
        const auto place = [&](std::uint32_t key) {
            known.add(key, static_cast<std::uint32_t>(table->size()));
            table->push_back(key);
        };
        for (std::size_t j = 0; j < oldTable.size(); ++j) {
            if (!kept[j])
                continue;
            for (; from != missing.end() && *from < oldTable[j]; ++from)
                place(*from);
            remap[j] = static_cast<std::uint32_t>(table->size());
            place(oldTable[j]);
        }
        for (; from != missing.end(); ++from)
            place(*from);
        layout.table = std::move(table);
    } else {
        layout.table = old->table;
    }
    layout.codes.reserve(total);
    addRows([&](const SearchEntries::Row* was, const std::uint32_t* worked, std::uint32_t count) {
        if (was) {
            const auto codes = old->codes.begin() + was->prefixesAt;
            if (remap.empty()) {
                layout.codes.insert(layout.codes.end(), codes, codes + count);
            } else {
                for (std::uint32_t c = 0; c < count; ++c)
                    layout.codes.push_back(static_cast<std::uint16_t>(remap[codes[c]]));
            }
            return;
        }
        for (std::uint32_t c = 0; c < count; ++c)
            layout.codes.push_back(static_cast<std::uint16_t>(*known.find(keyOf(worked[c]))));
    });
    return true;
}

// Lays the prefixes themselves out.
template <typename AddRows>
void layPlain(SearchEntries::Layout& layout, const SearchEntries::Layout* old, std::size_t total,
              const AddRows& addRows)
{
    layout.table.reset();
    layout.codes.clear();
    layout.prefixes.reserve(total);
    addRows([&](const SearchEntries::Row* was, const std::uint32_t* worked, std::uint32_t count) {
        if (!was) {
            layout.prefixes.insert(layout.prefixes.end(), worked, worked + count);
        } else if (old->table) {
            for (std::uint32_t c = 0; c < count; ++c)
                layout.prefixes.push_back(keyOf((*old->table)[old->codes[was->prefixesAt + c]]));
        } else {
            const auto from = old->prefixes.begin() + was->prefixesAt;
            layout.prefixes.insert(layout.prefixes.end(), from, from + count);
        }
    });
}

} // namespace

SearchEntries::SearchEntries(std::vector<Shared> entries, LaidOut laidOut,
                             const SearchEntries* before)
    : m_entries(std::make_shared<const std::vector<Shared>>(std::move(entries)))
{
    if (laidOut == LaidOut::no)
        return;
    auto layout = std::make_shared<Layout>();
    const Layout* old = before ? before->layout() : nullptr;
    // A list before of more entries than 32-bit places tell apart is not looked in.
    const std::span<const Shared> oldEntries =
        old && before->size() < std::numeric_limits<std::uint32_t>::max()
            ? before->shared()
            : std::span<const Shared>();
    if (oldEntries.empty())
        old = nullptr;
    layout->rows.reserve(m_entries->size());
    // The list before holds most entries of this one in the same order: the next one it holds
    // is looked for a few places on, and only where it is not there in a table of where each
    // entry lay in it, made at the first such miss.
    constexpr std::size_t lookAhead = 8;
    std::size_t next = 0;
    std::vector<std::uint32_t> places; // an entry's place in the list before, plus one; 0: none
    int shift = 64;
    const auto slot = [&](const SearchEntry* entry) {
        return static_cast<std::size_t>(
            (reinterpret_cast<std::uintptr_t>(entry) >> 4) * 0x9E3779B97F4A7C15ull >> shift);
    };
    const auto placeOf = [&](const SearchEntry* entry) -> std::optional<std::size_t> {
        if (places.empty()) {
            const std::size_t size = std::bit_ceil(2 * oldEntries.size());
            shift = 64 - std::countr_zero(size);
            places.assign(size, 0);
            for (std::size_t j = 0; j < oldEntries.size(); ++j) {
                std::size_t k = slot(oldEntries[j].get());
                while (places[k] != 0)
                    k = (k + 1) & (size - 1);
                places[k] = static_cast<std::uint32_t>(j + 1);
            }
        }
        for (std::size_t k = slot(entry); places[k] != 0; k = (k + 1) & (places.size() - 1)) {
            if (oldEntries[places[k] - 1].get() == entry)
                return places[k] - 1;
        }
        return std::nullopt;
    };
    // Where each entry's prefixes come from: its place in the list before, or `none` and the
    // prefixes worked out of its texts. They are counted first, so that the list holds them in
    // a block of their exact size: a block grown or cut to size leaves the room it moved from
    // among the summaries a read makes meanwhile. Prefixes worked out are not kept from the
    // count to the layout but worked out again there, one entry at a time: of a list made
    // mostly afresh, as the one a long history's read ends with, they would be held twice,
    // four bytes each beside the two of the list.
    constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> sources;
    std::vector<std::uint32_t> counts;
    sources.reserve(m_entries->size());
    counts.reserve(m_entries->size());
    std::vector<std::uint32_t> worked; // one entry's prefixes at a time
    KeyPlaces distinct(0);
    std::vector<std::uint32_t> fresh; // the distinct keys of the prefixes worked out
    std::size_t total = 0;
    for (const Shared& entry : *m_entries) {
        std::optional<std::size_t> found;
        for (std::size_t j = next; j < oldEntries.size() && j < next + lookAhead; ++j) {
            if (oldEntries[j] == entry) {
                found = j;
                break;
            }
        }
        if (!found && !oldEntries.empty())
            found = placeOf(entry.get());
        std::size_t count = 0;
        if (found) {
            count = old->prefixCount(*found);
            next = *found + 1;
        } else {
            worked.clear();
            entry->haystack.appendWordPrefixes(worked);
            count = worked.size();
            for (const std::uint32_t prefix : worked) {
                if (distinct.add(keyOf(prefix), 0))
                    fresh.push_back(keyOf(prefix));
            }
        }
        total += count;
        sources.push_back(found ? static_cast<std::uint32_t>(*found) : none);
        counts.push_back(static_cast<std::uint32_t>(count));
    }
    distinct = KeyPlaces(0);
    // Offsets are 32-bit; a list too large for them is searched entry by entry instead.
    if (total > std::numeric_limits<std::uint32_t>::max())
        return;
    const auto addRows = [&](const auto& put) {
        std::size_t at = 0;
        for (std::size_t i = 0; i < m_entries->size(); ++i) {
            const SearchEntry& entry = *(*m_entries)[i];
            if (sources[i] != none) {
                put(&old->rows[sources[i]], nullptr, counts[i]);
            } else {
                worked.clear();
                entry.haystack.appendWordPrefixes(worked);
                put(nullptr, worked.data(), counts[i]);
            }
            layout->rows.push_back(Row{
                .lastActive = entry.lastActive,
                .summary = entry.haystack.summary(),
                .source = entry.source,
                .isHidden = entry.isHidden,
                .prefixesAt = static_cast<std::uint32_t>(at),
            });
            at += counts[i];
        }
    };
    if (!layTable(*layout, old, sources, fresh, total, addRows))
        layPlain(*layout, old, total, addRows);
    m_layout = std::move(layout);
}

std::vector<std::uint32_t> SearchEntries::Layout::prefixesOf(std::size_t row) const
{
    const Row& r = rows.at(row);
    std::vector<std::uint32_t> out;
    for (std::uint32_t c = 0; c < prefixCount(row); ++c)
        out.push_back(table ? keyOf((*table)[codes[r.prefixesAt + c]])
                            : prefixes[r.prefixesAt + c]);
    return out;
}

bool SearchEntries::operator==(const SearchEntries& other) const
{
    const std::span<const Shared> mine = shared();
    const std::span<const Shared> theirs = other.shared();
    return std::equal(mine.begin(), mine.end(), theirs.begin(), theirs.end(),
                      [](const Shared& a, const Shared& b) { return a == b || *a == *b; });
}

bool SearchEntries::operator==(const std::vector<SearchEntry>& other) const
{
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool SearchEntries::sharesAll(std::span<const Shared> other) const
{
    const std::span<const Shared> mine = shared();
    return std::equal(mine.begin(), mine.end(), other.begin(), other.end());
}

} // namespace purrlot
