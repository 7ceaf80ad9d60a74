// The process-wide queue stopped as the program quits: what runs is waited for, what is due
// later or given later never runs. (Its own test program: the queue is stopped for good.)
#include "core/base/BackgroundQueue.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace purrlot;
using namespace std::chrono_literals;

TEST(BackgroundQueue, StoppedAtQuitItWaitsForWhatRunsAndRunsNothingMore)
{
    std::atomic<bool> started = false;
    std::atomic<bool> finished = false;
    std::atomic<int> late = 0;
    BackgroundQueue::utility().after(0, [&] {
        started = true;
        std::this_thread::sleep_for(300ms);
        finished = true;
    });
    BackgroundQueue::utility().after(0.5, [&] { ++late; });
    while (!started)
        std::this_thread::sleep_for(1ms);

    BackgroundQueue::stopUtility();
    EXPECT_TRUE(finished) << "returned while a read still ran";
    BackgroundQueue::utility().after(0, [&] { ++late; });
    std::this_thread::sleep_for(800ms);
    EXPECT_EQ(late, 0);
}
