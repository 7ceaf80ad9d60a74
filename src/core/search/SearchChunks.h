#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace purrlot {

// The chunks of one walk over a list, handed out one at a time to whichever thread asks next.
// A chunk may be walked twice: by the thread that claimed it and, when that thread is held off
// its processor, by the caller again. Each writes its share into a slot of its own, and the
// first share finished is the chunk's: one finished later changes nothing, so a share once
// read stays as it is while a late walker may still be writing its own.
template <typename Share> class SearchChunks {
public:
    enum class Walker : std::size_t { claimer = 0, caller = 1 };

    explicit SearchChunks(std::size_t count) : m_chunks(count) {}
    SearchChunks(const SearchChunks&) = delete;
    SearchChunks& operator=(const SearchChunks&) = delete;

    std::size_t size() const { return m_chunks.size(); }

    using Clock = std::chrono::steady_clock;

    // A chunk nobody has claimed yet; size() or more once none is left.
    std::size_t claim()
    {
        const std::size_t at = m_next.fetch_add(1);
        if (at < m_chunks.size())
            m_chunks[at].claimedAt.store(Clock::now().time_since_epoch().count(),
                                         std::memory_order_relaxed);
        return at;
    }

    // When chunk `at` was claimed; the clock's epoch while its claimer has yet to note it.
    Clock::time_point claimedAt(std::size_t at) const
    {
        return Clock::time_point(
            Clock::duration(m_chunks[at].claimedAt.load(std::memory_order_relaxed)));
    }

    // Where `walker` writes its share of chunk `at` before it finishes it.
    Share& slot(std::size_t at, Walker walker)
    {
        return m_chunks[at].by[static_cast<std::size_t>(walker)];
    }

    // Makes the walker's share the chunk's unless another one was finished first; true when
    // it is the chunk's.
    bool finish(std::size_t at, Walker walker)
    {
        int none = Chunk::none;
        return m_chunks[at].done.compare_exchange_strong(
            none, static_cast<int>(walker), std::memory_order_release, std::memory_order_relaxed);
    }

    bool isDone(std::size_t at) const
    {
        return m_chunks[at].done.load(std::memory_order_acquire) != Chunk::none;
    }

    // The chunk's share; only once it is done.
    const Share& share(std::size_t at) const
    {
        const Chunk& chunk = m_chunks[at];
        return chunk.by[static_cast<std::size_t>(chunk.done.load(std::memory_order_acquire))];
    }

private:
    struct Chunk {
        static constexpr int none = -1;
        std::atomic<int> done{none}; // the walker whose share is the chunk's
        std::atomic<Clock::rep> claimedAt{0};
        std::array<Share, 2> by; // by walker
    };

    std::vector<Chunk> m_chunks;
    std::atomic<std::size_t> m_next{0};
};

} // namespace purrlot
