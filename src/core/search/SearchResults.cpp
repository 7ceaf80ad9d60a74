#include "core/search/SearchResults.h"

#include "core/base/KeyNames.h"
#include "core/base/TextOrder.h"
#include "core/search/SearchChunks.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace purrlot {

namespace {

// A date that is not a number sorts as the oldest, so the order stays a strict one.
double orderKey(Date date)
{
    return std::isnan(date.seconds) ? -std::numeric_limits<double>::infinity() : date.seconds;
}

// A candidate is its sort key, its entry and its place in the input; the key keeps the sort
// off the entries.
struct Candidate {
    double key;
    const SearchEntry* entry;
    std::size_t place;
};

// Later activity first, then the smaller id, then the input order: a total order, so the
// best `cap` of any split of the entries, merged, are the best `cap` of all of them.
bool before(const Candidate& a, const Candidate& b)
{
    if (a.key != b.key)
        return a.key > b.key;
    if (a.entry->id != b.entry->id)
        return codePointLess(a.entry->id, b.entry->id);
    return a.place < b.place;
}

// One stretch's share: its best `cap` candidates (never more than twice that are held, so a
// search over many entries allocates a few KB, not a list of every match) and its counts.
// Each thread fills its own and hands over a copy once a chunk is done: counting matches into
// shares that lie side by side made the cores fight over one cache line on every match.
struct alignas(64) Filtered {
    std::vector<Candidate> best;
    std::size_t cap = 0;
    qsizetype matched = 0;
    qsizetype hiddenMatches = 0;
    // Once `cap` candidates are kept, one with an older key than the best left out cannot
    // make it: most matches of a common term are then counted and passed over.
    double floor = -std::numeric_limits<double>::infinity();

    // Counts a match; keeps it only while it may still be shown. Inline, as a search calls it
    // for most entries of a common term.
    void add(double key, const SearchEntry* entry, std::size_t place)
    {
        ++matched;
        offer({key, entry, place});
    }

    // Keeps a candidate while it may still be shown.
    void offer(Candidate candidate)
    {
        if (cap == 0 || candidate.key < floor)
            return;
        keep(candidate);
    }

    void keep(Candidate candidate)
    {
        if (best.size() == 2 * cap)
            keepBest();
        best.push_back(candidate);
    }

    void keepBest()
    {
        if (best.size() <= cap)
            return;
        const auto nth = best.begin() + static_cast<std::ptrdiff_t>(cap);
        std::nth_element(best.begin(), nth, best.end(), before);
        floor = std::max(floor, nth->key);
        best.resize(cap);
    }
};

// What the source and time filters let through, worked out once per search: the walk then
// tests a bit and compares a date per entry instead of calling out for each.
struct Admission {
    std::uint32_t sources = 0; // bit by raw value
    std::optional<Date> since;

    Admission(const SearchQuery& query, Date now)
    {
        for (SearchSource source : SearchSources::allCases) {
            if (SearchSourceFilters::admits(query.source, source))
                sources |= std::uint32_t{1} << static_cast<unsigned>(source);
        }
        if (const std::optional<double> seconds = SearchTimeRanges::interval(query.time))
            since = now - *seconds;
    }

    bool admits(SearchSource source, Date lastActive) const
    {
        const auto raw = static_cast<unsigned>(source);
        if (raw >= 32 || !((sources >> raw) & 1u))
            return false;
        return !since || lastActive >= *since;
    }
};

// The entry at a place of either kind of list.
const SearchEntry& entryAt(std::span<const SearchEntry> entries, std::size_t i)
{
    return entries[i];
}
const SearchEntry& entryAt(std::span<const SearchEntries::Shared> entries, std::size_t i)
{
    return *entries[i];
}

// One term as a laid-out row is tested against it: its first four bytes, masked to its length.
struct LaidTerm {
    std::span<const std::uint8_t> bytes;
    std::uint32_t mask = 0;
    std::uint32_t want = 0;
    bool oneAscii = false; // decided by the summary alone
    // The summary's test, worked out once: the bit of an ASCII first byte among the bytes that
    // begin words (none for another byte), and the bit of the first two bytes (none for one).
    int asciiWord = -1;
    std::uint64_t asciiBit = 0;
    std::uint64_t pairBit = 0;

    // The same answer as `SearchHaystack::Summary::mayStartWith` for a term that is not empty.
    bool mayStart(const SearchHaystack::Summary& summary) const
    {
        if (asciiWord >= 0 &&
            (summary.asciiStarts[static_cast<std::size_t>(asciiWord)] & asciiBit) == 0)
            return false;
        return pairBit == 0 || (summary.firstPairs & pairBit) != 0;
    }
};

// What a walk works out once from the query before testing entries; read by all its threads.
struct Prepared {
    const SearchQuery& query;
    Admission admission;
    bool readsText = false; // a one-byte term is decided without the folded texts
    std::vector<LaidTerm> terms;

    Prepared(const SearchQuery& q, Date now) : query(q), admission(q, now)
    {
        terms.reserve(query.termBytes.size());
        for (const std::vector<std::uint8_t>& bytes : query.termBytes) {
            readsText = readsText || bytes.size() > 1;
            LaidTerm term{.bytes = bytes};
            const std::size_t head = std::min<std::size_t>(bytes.size(), 4);
            term.mask = head == 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * head)) - 1;
            for (std::size_t j = 0; j < head; ++j)
                term.want |= std::uint32_t{bytes[j]} << (8 * j);
            term.oneAscii = bytes.size() == 1 && bytes[0] < 0x80;
            if (!bytes.empty() && bytes[0] < 0x80) {
                term.asciiWord = bytes[0] >> 6;
                term.asciiBit = std::uint64_t{1} << (bytes[0] & 63u);
            }
            if (bytes.size() >= 2)
                term.pairBit = std::uint64_t{1} << SearchHaystack::pairBit(bytes[0], bytes[1]);
            terms.push_back(term);
        }
    }
};

// Filters and matches one chunk of the entries, keeping their order; `first` is the place of
// its first entry in the whole list.
template <typename List>
void filterChunk(const Prepared& prepared, List entries, std::size_t first, Filtered& out)
{
    // Entries lie far apart in memory and the walk is bound by fetching them: ask for the
    // next ones, and their folded texts, while this one is tested.
    constexpr std::size_t aheadEntry = 24;
    constexpr std::size_t aheadText = 12;
    const SearchQuery& query = prepared.query;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + aheadEntry < entries.size())
            __builtin_prefetch(&entryAt(entries, i + aheadEntry).lastActive);
        if (prepared.readsText && i + aheadText < entries.size()) {
            const auto* block =
                static_cast<const char*>(entryAt(entries, i + aheadText).haystack.block());
            __builtin_prefetch(block);
            __builtin_prefetch(block + 64);
        }
        const SearchEntry& entry = entryAt(entries, i);
        if (!prepared.admission.admits(entry.source, entry.lastActive))
            continue;
        if (!entry.matches(query))
            continue;
        if (entry.isHidden && !query.includeHidden) {
            ++out.hiddenMatches;
            continue;
        }
        out.add(orderKey(entry.lastActive), &entry, first + i);
    }
}

// The places in a list's table of the word prefixes that begin with a term's first bytes, one
// stretch as the table is in byte order: [first, first + count).
struct CodeRange {
    std::uint16_t first = 0;
    std::uint32_t count = 0;

    CodeRange() = default;
    CodeRange(const std::vector<std::uint32_t>& table, std::span<const std::uint8_t> term)
    {
        // The keys that begin with the term's first bytes, read most significant first.
        const std::size_t head = std::min<std::size_t>(term.size(), 4);
        std::uint32_t lo = 0;
        for (std::size_t j = 0; j < head; ++j)
            lo |= std::uint32_t{term[j]} << (24 - 8 * j);
        const std::uint32_t hi = head == 4 ? lo : lo | ((std::uint32_t{1} << (32 - 8 * head)) - 1);
        const auto from = std::lower_bound(table.begin(), table.end(), lo);
        const auto to = std::upper_bound(from, table.end(), hi);
        first = static_cast<std::uint16_t>(from - table.begin());
        count = static_cast<std::uint32_t>(to - from);
    }
};

// A laid-out list from some place on: what a search reads of each entry, side by side, and
// the entries themselves, read only for the ones that match.
struct LaidList {
    std::span<const SearchEntries::Row> rows;
    std::uint32_t end = 0;                   // where the last row's prefixes end
    const std::uint16_t* codes = nullptr;    // the whole list's, where it has a table
    const std::uint32_t* prefixes = nullptr; // the whole list's, where it has none
    // Each term's places in the table, where the list has one.
    std::shared_ptr<const std::vector<CodeRange>> ranges;
    std::span<const SearchEntries::Shared> shared;

    std::size_t size() const { return rows.size(); }
    LaidList subspan(std::size_t from, std::size_t count) const
    {
        LaidList part = *this;
        part.rows = rows.subspan(from, count);
        part.end = from + count < rows.size() ? rows[from + count].prefixesAt : end;
        part.shared = shared.subspan(from, count);
        return part;
    }
};

// Whether any of `count` word prefixes begins with the term's first bytes; four at a time where
// the processor allows, as a row's prefixes lie one after another.
bool anyPrefix(const std::uint32_t* prefixes, std::uint32_t count, const LaidTerm& term)
{
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i mask = _mm_set1_epi32(static_cast<int>(term.mask));
    const __m128i want = _mm_set1_epi32(static_cast<int>(term.want));
    for (; i + 4 <= count; i += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prefixes + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(four, mask), want)) != 0)
            return true;
    }
#endif
    for (; i < count; ++i) {
        if ((prefixes[i] & term.mask) == term.want)
            return true;
    }
    return false;
}

// Whether any of `count` places lies in the range; eight at a time where the processor allows.
bool anyCode(const std::uint16_t* codes, std::uint32_t count, CodeRange range)
{
    if (range.count == 0)
        return false;
    // A place lies in the range when its distance past the first, wrapping, is below the count.
    const auto last = static_cast<std::uint16_t>(range.count - 1);
    std::uint32_t i = 0;
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi16(static_cast<short>(range.first));
    const __m128i most = _mm_set1_epi16(static_cast<short>(last));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(codes + i));
        const __m128i beyond = _mm_subs_epu16(_mm_sub_epi16(eight, first), most);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, zero)) != 0)
            return true;
    }
#endif
    for (; i < count; ++i) {
        if (static_cast<std::uint16_t>(codes[i] - range.first) <= last)
            return true;
    }
    return false;
}

// The word-prefix test of every term, as `SearchEntry::matches` makes it, from the row alone
// for terms of up to four bytes; a longer term whose first four bytes start a word is
// finished on the entry's own folded texts.
bool matchesRow(const LaidList& list, std::size_t i, std::span<const LaidTerm> terms)
{
    const SearchEntries::Row& row = list.rows[i];
    for (std::size_t t = 0; t < terms.size(); ++t) {
        const LaidTerm& term = terms[t];
        if (term.bytes.empty()) {
            if (row.summary.present == 0)
                return false;
            continue;
        }
        if (!term.mayStart(row.summary))
            return false;
        if (term.oneAscii)
            continue;
        const std::uint32_t end = i + 1 < list.size() ? list.rows[i + 1].prefixesAt : list.end;
        const std::uint32_t count = end - row.prefixesAt;
        if (list.codes ? !anyCode(list.codes + row.prefixesAt, count, (*list.ranges)[t])
                       : !anyPrefix(list.prefixes + row.prefixesAt, count, term))
            return false;
        if (term.bytes.size() > 4 && !list.shared[i]->haystack.anyHasPrefix(term.bytes))
            return false;
    }
    return true;
}

void filterChunk(const Prepared& prepared, LaidList list, std::size_t first, Filtered& out)
{
    const bool includeHidden = prepared.query.includeHidden;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const SearchEntries::Row& row = list.rows[i];
        if (!prepared.admission.admits(row.source, row.lastActive))
            continue;
        if (!matchesRow(list, i, prepared.terms))
            continue;
        if (row.isHidden && !includeHidden) {
            ++out.hiddenMatches;
            continue;
        }
        out.add(orderKey(row.lastActive), list.shared[i].get(), first + i);
    }
}

// A hint to the processor that this thread waits in a loop.
inline void pause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// One search's walk over its list, shared by the calling thread and the kept threads it is
// offered to, a chunk at a time. On a busy machine the scheduler may hold a helping thread
// off its processor for several milliseconds in the middle of a chunk; the caller then walks
// that chunk again rather than wait, and may return while the helper is still at it. So the
// walk owns what a late helper reads and writes, and the list too where it is shared; a plain
// list is left only once no helper reads it.
class Walk {
public:
    static constexpr std::size_t chunk = 2048;

    Walk(const SearchQuery& query, Date now, std::size_t size, std::size_t cap,
         std::stop_token stop, bool ownsList)
        : m_query(query), m_prepared(m_query, now), m_size(size), m_cap(cap),
          m_stop(std::move(stop)), m_ownsList(ownsList), m_chunks((size + chunk - 1) / chunk)
    {
    }
    virtual ~Walk() = default;
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    // A helper's part: the chunks nobody has claimed yet.
    void help()
    {
        m_inside.fetch_add(1);
        Doer doer(m_cap);
        for (std::size_t at = m_chunks.claim(); at < m_chunks.size(); at = m_chunks.claim()) {
            if (m_stop.stop_requested())
                break;
            walkChunk(at, Chunks::Walker::claimer, doer);
        }
        if (m_inside.fetch_sub(1) == 1)
            m_inside.notify_all();
    }

    // The caller's part: the chunks nobody has claimed, then those claimed and not yet
    // finished. A helper on its processor finishes a chunk within about the time the caller
    // takes for one; one that has not within a few times that since it claimed it is held
    // off its processor. False when the search was stopped.
    bool run()
    {
        using Clock = Chunks::Clock;
        Doer doer(m_cap);
        Clock::duration fastest = Clock::duration::max();
        for (std::size_t at = m_chunks.claim(); at < m_chunks.size(); at = m_chunks.claim()) {
            if (m_stop.stop_requested())
                return false;
            const Clock::time_point start = Clock::now();
            walkChunk(at, Chunks::Walker::claimer, doer);
            fastest = std::min(fastest, Clock::now() - start);
        }
        const Clock::duration patience =
            fastest == Clock::duration::max() ? Clock::duration::zero() : 4 * fastest;
        for (std::size_t at = 0; at < m_chunks.size();) {
            if (m_chunks.isDone(at)) {
                ++at;
            } else if (Clock::now() < m_chunks.claimedAt(at) + patience) {
                pause();
            } else {
                if (m_stop.stop_requested())
                    return false;
                walkChunk(at, Chunks::Walker::caller, doer);
            }
        }
        return true;
    }

    // Once `run` is done: the matches and hidden matches, and every candidate that may be
    // among the best `cap`, in no order.
    void collect(SearchResults& results, std::vector<Candidate>& candidates) const
    {
        std::size_t count = candidates.size();
        for (std::size_t at = 0; at < m_chunks.size(); ++at)
            count += m_chunks.share(at).best.size();
        candidates.reserve(count);
        for (std::size_t at = 0; at < m_chunks.size(); ++at) {
            const Share& share = m_chunks.share(at);
            results.total += share.matched;
            results.hiddenMatches += share.hiddenMatches;
            candidates.insert(candidates.end(), share.best.begin(), share.best.end());
        }
    }

    // A list the walk does not own is read by no helper once this returns.
    void release()
    {
        if (m_ownsList)
            return;
        for (int inside = m_inside.load(); inside != 0; inside = m_inside.load())
            m_inside.wait(inside);
    }

protected:
    const Prepared& prepared() const { return m_prepared; }
    // Filters and matches `count` entries from place `first` on into `out`.
    virtual void filter(std::size_t first, std::size_t count, Filtered& out) const = 0;

private:
    // A chunk's counts and its candidates that may be among the best `cap`.
    struct Share {
        std::vector<Candidate> best;
        qsizetype matched = 0;
        qsizetype hiddenMatches = 0;
    };
    using Chunks = SearchChunks<Share>;
    // What one thread keeps across the chunks it walks: its best candidates so far, below
    // whose floor no match can be among the best `cap`, and a chunk's share as it is filled.
    struct Doer {
        Filtered seen;
        Filtered chunk;
        explicit Doer(std::size_t cap)
        {
            seen.cap = chunk.cap = cap;
            seen.best.reserve(2 * cap);
            chunk.best.reserve(2 * cap);
        }
    };

    void walkChunk(std::size_t at, Chunks::Walker walker, Doer& doer)
    {
        Filtered& out = doer.chunk;
        out.best.clear();
        out.matched = 0;
        out.hiddenMatches = 0;
        out.floor = doer.seen.floor;
        const std::size_t first = at * chunk;
        filter(first, std::min(chunk, m_size - first), out);
        out.keepBest();
        Share& share = m_chunks.slot(at, walker);
        share.best.assign(out.best.begin(), out.best.end());
        share.matched = out.matched;
        share.hiddenMatches = out.hiddenMatches;
        m_chunks.finish(at, walker);
        for (const Candidate& candidate : out.best)
            doer.seen.offer(candidate);
    }

    const SearchQuery m_query;
    const Prepared m_prepared; // reads m_query
    const std::size_t m_size;
    const std::size_t m_cap;
    const std::stop_token m_stop;
    const bool m_ownsList;
    Chunks m_chunks;
    std::atomic<int> m_inside{0}; // helpers in `help`
};

// A walk over one kind of list; `owner`, when there is one, keeps the list alive.
template <typename List> class ListWalk final : public Walk {
public:
    ListWalk(const SearchQuery& query, List list, std::optional<SearchEntries> owner, Date now,
             std::size_t cap, std::stop_token stop)
        : Walk(query, now, list.size(), cap, std::move(stop), owner.has_value()),
          m_owner(std::move(owner)), m_list(list)
    {
    }

protected:
    void filter(std::size_t first, std::size_t count, Filtered& out) const override
    {
        filterChunk(prepared(), m_list.subspan(first, count), first, out);
    }

private:
    const std::optional<SearchEntries> m_owner;
    const List m_list;
};

// Threads that help walk long lists, started on first use and kept: a search per keystroke
// then starts no thread and brings no fresh stack into memory. A walk is offered to them and
// taken by each when the scheduler lets it run; the caller walks whatever they do not. The
// caller never waits on a helper, not even for a lock or inside a condition variable's
// wake-up: a helper held off its processor there held up the search for another program's
// whole time slice.
class Walkers {
public:
    static constexpr std::size_t most = 3;

    static Walkers& shared()
    {
        static Walkers walkers;
        return walkers;
    }

    // Offers the walk to `count` of the threads, or to as many as could be started. One still
    // on an earlier walk takes it once done; an offer of another search that was not taken
    // yet gives way, and that search walks it alone.
    void offer(const std::shared_ptr<Walk>& walk, std::size_t count)
    {
        count = std::min(count, m_threads.size());
        for (std::size_t i = 0; i < count; ++i) {
            Helper& helper = m_helpers[i];
            delete helper.offered.exchange(new std::shared_ptr<Walk>(walk));
            helper.calls.fetch_add(1);
            helper.calls.notify_one();
        }
    }

    // Takes back the offers of the walk that no thread has taken: its caller has done it. An
    // offer is looked at only once taken out, as whoever takes one out may delete it; one of
    // another search goes back, unless a newer offer came meanwhile.
    void withdraw(const Walk* walk)
    {
        for (Helper& helper : m_helpers) {
            std::shared_ptr<Walk>* offered = helper.offered.exchange(nullptr);
            if (offered == nullptr)
                continue;
            std::shared_ptr<Walk>* none = nullptr;
            if (offered->get() == walk || !helper.offered.compare_exchange_strong(none, offered)) {
                delete offered;
                continue;
            }
            helper.calls.fetch_add(1);
            helper.calls.notify_one();
        }
    }

    Walkers(const Walkers&) = delete;
    Walkers& operator=(const Walkers&) = delete;

    ~Walkers()
    {
        m_quit.store(true);
        for (Helper& helper : m_helpers) {
            helper.calls.fetch_add(1);
            helper.calls.notify_one();
        }
        for (std::thread& thread : m_threads)
            thread.join();
        for (Helper& helper : m_helpers)
            delete helper.offered.exchange(nullptr);
    }

private:
    // One thread's offer, owned by whoever takes it out: the thread, the caller withdrawing
    // it, or a later offer; and a count the thread sleeps on until it changes.
    struct alignas(64) Helper {
        std::atomic<std::shared_ptr<Walk>*> offered{nullptr};
        std::atomic<std::uint32_t> calls{0};
    };

    Walkers()
    {
        for (std::size_t i = 0; i < most; ++i) {
            try {
                m_threads.emplace_back([this, i] { loop(m_helpers[i]); });
            } catch (const std::system_error&) {
                break; // fewer threads; the caller walks what they would have
            }
        }
    }

    void loop(Helper& helper)
    {
        for (std::uint32_t seen = helper.calls.load();; seen = helper.calls.load()) {
            if (m_quit.load())
                return;
            if (std::shared_ptr<Walk>* offered = helper.offered.exchange(nullptr)) {
                // The last holder of a walk may be this thread, letting go of the list.
                const std::shared_ptr<Walk> walk = std::move(*offered);
                delete offered;
                walk->help();
                continue;
            }
            helper.calls.wait(seen);
        }
    }

    std::array<Helper, most> m_helpers;
    std::atomic<bool> m_quit{false};
    std::vector<std::thread> m_threads;
};

template <typename List>
std::optional<SearchResults> runOver(const SearchQuery& query, List entries,
                                     std::optional<SearchEntries> owner, Date now,
                                     const QTimeZone& zone, int cap, std::stop_token stop)
{
    // A long list is walked by a few threads at once: the walk waits on memory, and each
    // core brings its own share of it in.
    constexpr std::size_t perThread = 25000;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts =
        std::clamp<std::size_t>(entries.size() / perThread, 1, std::min<std::size_t>(cores, 4));
    const std::size_t capped = static_cast<std::size_t>(std::max(cap, 0));
    const auto walk =
        std::make_shared<ListWalk<List>>(query, entries, std::move(owner), now, capped, stop);
    if (parts > 1)
        Walkers::shared().offer(walk, parts - 1);
    const bool walked = walk->run();
    if (parts > 1)
        Walkers::shared().withdraw(walk.get());
    walk->release();
    if (!walked || stop.stop_requested())
        return std::nullopt;

    SearchResults results;
    std::vector<Candidate> candidates;
    walk->collect(results, candidates);
    const std::size_t shown = std::min(candidates.size(), capped);
    // The order is a total one: the best `shown`, then those sorted, are the first `shown` of
    // the whole list sorted, at a cost that grows with the list rather than with its logarithm.
    const auto shownEnd = candidates.begin() + static_cast<std::ptrdiff_t>(shown);
    std::nth_element(candidates.begin(), shownEnd, candidates.end(), before);
    std::sort(candidates.begin(), shownEnd, before);

    results.rows.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        results.rows.push_back(*candidates[i].entry);

    // Rows titled alike show their start time so they can be told apart.
    QHash<QString, int> titles;
    for (const SearchEntry& row : results.rows)
        ++titles[*row.title];
    for (SearchEntry& row : results.rows)
        row.showsStart = titles.value(*row.title) > 1;

    const SearchSections::Boundaries boundaries(now, zone);
    for (const SearchEntry& row : results.rows) {
        const SearchSection section = boundaries.of(row.lastActive);
        if (results.groups.empty() || results.groups.back().section != section)
            results.groups.push_back({section, {}});
        results.groups.back().rows.push_back(row);
    }
    return results;
}

} // namespace

SearchResults SearchResults::run(const SearchQuery& query, std::span<const SearchEntry> entries,
                                 Date now, const QTimeZone& zone, int cap)
{
    return *run(query, entries, now, zone, cap, std::stop_token());
}

std::optional<SearchResults> SearchResults::run(const SearchQuery& query,
                                                std::span<const SearchEntry> entries, Date now,
                                                const QTimeZone& zone, int cap,
                                                std::stop_token stop)
{
    return runOver(query, entries, std::nullopt, now, zone, cap, std::move(stop));
}

SearchResults SearchResults::run(const SearchQuery& query, const SearchEntries& entries, Date now,
                                 const QTimeZone& zone, int cap)
{
    return *run(query, entries, now, zone, cap, std::stop_token());
}

std::optional<SearchResults> SearchResults::run(const SearchQuery& query,
                                                const SearchEntries& entries, Date now,
                                                const QTimeZone& zone, int cap,
                                                std::stop_token stop)
{
    if (const SearchEntries::Layout* layout = entries.layout()) {
        LaidList list{.rows = layout->rows,
                      .end = static_cast<std::uint32_t>(layout->table ? layout->codes.size()
                                                                      : layout->prefixes.size()),
                      .shared = entries.shared()};
        if (layout->table) {
            auto ranges = std::make_shared<std::vector<CodeRange>>();
            for (const std::vector<std::uint8_t>& term : query.termBytes)
                ranges->emplace_back(*layout->table, term);
            list.codes = layout->codes.data();
            list.ranges = std::move(ranges);
        } else {
            list.prefixes = layout->prefixes.data();
        }
        return runOver(query, std::move(list), entries, now, zone, cap, std::move(stop));
    }
    return runOver(query, entries.shared(), entries, now, zone, cap, std::move(stop));
}

QString SearchResults::countText(const QLocale& locale, bool hint) const
{
    if (total == 0)
        return QString();
    QString text;
    const auto shown = static_cast<qsizetype>(rows.size());
    if (total == 1)
        text = QStringLiteral("1 session");
    else if (shown < total)
        text = locale.toString(shown) + QStringLiteral(" of ") + locale.toString(total) +
               QStringLiteral(" sessions");
    else
        text = locale.toString(total) + QStringLiteral(" sessions");
    if (hiddenMatches == 1)
        text += QStringLiteral(" · 1 more is hidden");
    else if (hiddenMatches > 1)
        text += QStringLiteral(" · ") + locale.toString(hiddenMatches) +
                QStringLiteral(" more are hidden");
    if (hiddenMatches > 0 && hint)
        text += KeyNames::forDesktop(u" (⇧⌘. to show)");
    return text;
}

} // namespace purrlot
