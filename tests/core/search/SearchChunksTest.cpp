#include "core/search/SearchChunks.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace purrlot;

TEST(SearchChunks, TheFirstShareFinishedIsTheChunksAndALateOneChangesNothing)
{
    // A helper claims a chunk and is held off its processor; the caller walks it again. Either
    // may finish first, and the other's share, written and finished on its own thread while
    // the chunk's share is being read, must neither replace it nor alter it.
    using Share = std::vector<int>;
    using Walker = SearchChunks<Share>::Walker;
    struct Case {
        const char* name;
        Walker first;
    } cases[] = {{"the caller first", Walker::caller}, {"the helper first", Walker::claimer}};
    for (const Case& c : cases) {
        SearchChunks<Share> chunks(2);
        const std::size_t held = chunks.claim(); // by the helper
        const std::size_t own = chunks.claim();  // by the caller
        EXPECT_GE(chunks.claim(), chunks.size()) << c.name;
        chunks.slot(own, Walker::claimer) = {7};
        EXPECT_TRUE(chunks.finish(own, Walker::claimer)) << c.name;
        EXPECT_FALSE(chunks.isDone(held)) << c.name;

        const Walker later = c.first == Walker::caller ? Walker::claimer : Walker::caller;
        const Share firstShare(1000, 1);
        chunks.slot(held, c.first) = firstShare;
        EXPECT_TRUE(chunks.finish(held, c.first)) << c.name;
        ASSERT_TRUE(chunks.isDone(held)) << c.name;
        const Share* read = &chunks.share(held);
        std::thread late([&] {
            for (int round = 0; round < 100; ++round) {
                chunks.slot(held, later) = Share(static_cast<std::size_t>(500 + round), 2);
                EXPECT_FALSE(chunks.finish(held, later)) << c.name;
            }
        });
        bool same = true;
        for (int round = 0; round < 100; ++round)
            same = same && chunks.share(held) == firstShare;
        late.join();
        EXPECT_TRUE(same) << c.name;
        EXPECT_EQ(&chunks.share(held), read) << c.name;
        EXPECT_EQ(chunks.share(held), firstShare) << c.name;
        EXPECT_EQ(chunks.share(own), Share{7}) << c.name;
    }
}
