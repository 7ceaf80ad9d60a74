#include "core/search/SearchResults.h"

#include "core/base/KeyNames.h"
#include "core/base/TextOrder.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <mutex>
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
// Each thread fills its own on its stack and hands it over once done, and the handed-over
// ones lie a cache line apart: counting matches into neighbouring shares made the cores
// fight over one line on every match.
struct alignas(64) Filtered {
    std::vector<Candidate> best;
    std::size_t cap = 0;
    qsizetype matched = 0;
    qsizetype hiddenMatches = 0;
    bool cancelled = false;
    // Once `cap` candidates are kept, one with an older key than the best left out cannot
    // make it: most matches of a common term are then counted and passed over.
    double floor = -std::numeric_limits<double>::infinity();

    // Counts a match; keeps it only while it may still be shown. Inline, as a search calls it
    // for most entries of a common term.
    void add(double key, const SearchEntry* entry, std::size_t place)
    {
        ++matched;
        if (cap == 0 || key < floor)
            return;
        keep({key, entry, place});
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

// The entries of one search, handed out a chunk at a time to whichever thread asks next. On
// a busy machine the scheduler may hold a helping thread back for a few milliseconds; its
// share is then walked by the others instead of holding up the search.
struct Claims {
    static constexpr std::size_t chunk = 2048;
    std::atomic<std::size_t> next{0};

    // The first place of the next chunk; at or past the list's end when none is left.
    std::size_t claim() { return next.fetch_add(chunk, std::memory_order_relaxed); }
};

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
        if (asciiWord >= 0 && (summary.asciiStarts[static_cast<std::size_t>(asciiWord)] &
                               asciiBit) == 0)
            return false;
        return pairBit == 0 || (summary.firstPairs & pairBit) != 0;
    }
};

// What a walking thread works out once from the query before testing entries.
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

// A laid-out list from some place on: what a search reads of each entry, side by side, and
// the entries themselves, read only for the ones that match.
struct LaidList {
    std::span<const SearchEntries::Row> rows;
    const std::uint32_t* prefixes = nullptr; // the whole list's
    std::span<const SearchEntries::Shared> shared;

    std::size_t size() const { return rows.size(); }
    LaidList subspan(std::size_t from, std::size_t count) const
    {
        return {rows.subspan(from, count), prefixes, shared.subspan(from, count)};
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

// The word-prefix test of every term, as `SearchEntry::matches` makes it, from the row alone
// for terms of up to four bytes; a longer term whose first four bytes start a word is
// finished on the entry's own folded texts.
bool matchesRow(const SearchEntries::Row& row, const std::uint32_t* prefixes,
                std::span<const LaidTerm> terms, const SearchEntries::Shared& entry)
{
    for (const LaidTerm& term : terms) {
        if (term.bytes.empty()) {
            if (row.summary.present == 0)
                return false;
            continue;
        }
        if (!term.mayStart(row.summary))
            return false;
        if (term.oneAscii)
            continue;
        if (!anyPrefix(prefixes + row.prefixesAt, row.prefixCount, term))
            return false;
        if (term.bytes.size() > 4 && !entry->haystack.anyHasPrefix(term.bytes))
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
        if (!matchesRow(row, list.prefixes, prepared.terms, list.shared[i]))
            continue;
        if (row.isHidden && !includeHidden) {
            ++out.hiddenMatches;
            continue;
        }
        out.add(orderKey(row.lastActive), list.shared[i].get(), first + i);
    }
}

// Walks the chunks of the list that no other thread has claimed, into `share`.
template <typename List>
void walk(const SearchQuery& query, List list, Date now, const std::stop_token& stop,
          Claims& claims, Filtered& share)
{
    Filtered out;
    out.cap = share.cap;
    out.best.reserve(2 * out.cap);
    const Prepared prepared(query, now);
    for (std::size_t begin = claims.claim(); begin < list.size(); begin = claims.claim()) {
        if (stop.stop_requested()) {
            share.cancelled = true;
            return;
        }
        filterChunk(prepared, list.subspan(begin, std::min(Claims::chunk, list.size() - begin)),
                    begin, out);
    }
    share = std::move(out);
}

// One helping thread's part in a walk.
struct Stretch {
    const SearchQuery* query = nullptr;
    // One of the three, the others empty.
    std::span<const SearchEntry> entries;
    std::span<const SearchEntries::Shared> shared;
    LaidList laid;
    Date now;
    std::stop_token stop;
    Claims* claims = nullptr;
    Filtered* out = nullptr;
};

// Threads that help walk long lists, started on first use and kept: a search per keystroke
// then starts no thread and brings no fresh stack into memory. One search uses them at a
// time; another one meanwhile walks on threads of its own.
// A hint to the processor that this thread waits in a loop.
inline void pause()
{
#if defined(__SSE2__)
    _mm_pause();
#endif
}

class Walkers {
public:
    static constexpr std::size_t most = 3;

    static Walkers& shared()
    {
        static Walkers walkers;
        return walkers;
    }

    // Offers the parts to the kept threads while `own` runs here, and waits for those that
    // took theirs; a part not yet taken when `own` returns is withdrawn, as `own` has walked
    // what was left. False, with nothing offered, when the threads are taken or too few
    // could be started.
    template <typename Own> bool run(std::span<Stretch> parts, Own own)
    {
        std::unique_lock<std::mutex> taken(m_taken, std::try_to_lock);
        if (!taken.owns_lock() || parts.size() > m_threads.size())
            return false;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (std::size_t i = 0; i < parts.size(); ++i)
                m_work[i] = &parts[i];
            m_pending = parts.size();
        }
        m_wake.notify_all();
        own();
        {
            std::lock_guard<std::mutex> guard(m_lock);
            for (Stretch*& work : m_work) {
                if (work != nullptr) {
                    work = nullptr;
                    --m_pending;
                }
            }
        }
        // The parts taken claim their chunks alongside `own` and are nearly done when it
        // returns: wait for them on the processor a moment before sleeping. On a busy machine
        // a thread that sleeps may get its processor back only after another program's whole
        // time slice, longer than the rest of the search.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
        for (unsigned spin = 1; m_pending.load(std::memory_order_acquire) != 0; ++spin) {
            if (spin % 64 == 0 && std::chrono::steady_clock::now() > giveUp)
                break;
            pause();
        }
        std::unique_lock<std::mutex> lock(m_lock);
        m_done.wait(lock, [this] { return m_pending.load(std::memory_order_relaxed) == 0; });
        return true;
    }

    Walkers(const Walkers&) = delete;
    Walkers& operator=(const Walkers&) = delete;

    ~Walkers()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    Walkers()
    {
        for (std::size_t i = 0; i < most; ++i) {
            try {
                m_threads.emplace_back([this, i] { loop(i); });
            } catch (const std::system_error&) {
                break; // fewer threads; a search that needs more walks on its own
            }
        }
    }

    void loop(std::size_t index)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this, index] { return m_quit || m_work[index] != nullptr; });
            if (m_quit)
                return;
            const Stretch part = *m_work[index];
            m_work[index] = nullptr; // taken: no longer to be withdrawn
            lock.unlock();
            if (part.laid.size() > 0)
                walk(*part.query, part.laid, part.now, part.stop, *part.claims, *part.out);
            else if (part.shared.empty())
                walk(*part.query, part.entries, part.now, part.stop, *part.claims, *part.out);
            else
                walk(*part.query, part.shared, part.now, part.stop, *part.claims, *part.out);
            lock.lock();
            if (--m_pending == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_taken;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::array<Stretch*, most> m_work{};
    std::atomic<std::size_t> m_pending{0}; // changed under m_lock, read by a waiting search
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

// Puts the list into a part, as the kind of list it is.
void place(Stretch& stretch, std::span<const SearchEntry> entries)
{
    stretch.entries = entries;
}
void place(Stretch& stretch, std::span<const SearchEntries::Shared> entries)
{
    stretch.shared = entries;
}
void place(Stretch& stretch, LaidList entries)
{
    stretch.laid = entries;
}

template <typename List>
std::optional<SearchResults> runOver(const SearchQuery& query, List entries, Date now,
                                     const QTimeZone& zone, int cap, std::stop_token stop)
{
    // A long list is walked by a few threads at once: the walk waits on memory, and each
    // core brings its own share of it in.
    constexpr std::size_t perThread = 25000;
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t parts =
        std::clamp<std::size_t>(entries.size() / perThread, 1, std::min<std::size_t>(cores, 4));
    const std::size_t capped = static_cast<std::size_t>(std::max(cap, 0));
    std::vector<Filtered> filtered(parts);
    for (Filtered& share : filtered)
        share.cap = capped;
    Claims claims;
    std::array<Stretch, Walkers::most> helping;
    for (std::size_t p = 1; p < parts; ++p) {
        helping[p - 1] = Stretch{
            .query = &query, .now = now, .stop = stop, .claims = &claims, .out = &filtered[p]};
        place(helping[p - 1], entries);
    }
    const auto own = [&] { walk(query, entries, now, stop, claims, filtered[0]); };
    if (parts == 1 || !Walkers::shared().run(std::span(helping).first(parts - 1), own)) {
        std::vector<std::jthread> helpers;
        for (std::size_t p = 1; p < parts; ++p) {
            try {
                helpers.emplace_back(
                    [&, p] { walk(query, entries, now, stop, claims, filtered[p]); });
            } catch (const std::system_error&) {
                break; // no thread to be had: the others walk its share
            }
        }
        own();
    }

    SearchResults results;
    std::vector<Candidate> candidates = std::move(filtered[0].best);
    candidates.reserve(parts * 2 * capped);
    for (std::size_t p = 0; p < parts; ++p) {
        if (filtered[p].cancelled)
            return std::nullopt;
        results.total += filtered[p].matched;
        results.hiddenMatches += filtered[p].hiddenMatches;
        if (p > 0)
            candidates.insert(candidates.end(), filtered[p].best.begin(), filtered[p].best.end());
    }

    const std::size_t shown = std::min(candidates.size(), capped);
    if (stop.stop_requested())
        return std::nullopt;
    std::partial_sort(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(shown),
                      candidates.end(), before);

    results.rows.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i)
        results.rows.push_back(*candidates[i].entry);

    // Rows titled alike show their start time so they can be told apart.
    QHash<QString, int> titles;
    for (const SearchEntry& row : results.rows)
        ++titles[row.title];
    for (SearchEntry& row : results.rows)
        row.showsStart = titles.value(row.title) > 1;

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
    return runOver(query, entries, now, zone, cap, std::move(stop));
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
    if (const SearchEntries::Layout* layout = entries.layout())
        return runOver(query, LaidList{layout->rows, layout->prefixes.data(), entries.shared()},
                       now, zone, cap, std::move(stop));
    return runOver(query, entries.shared(), now, zone, cap, std::move(stop));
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
