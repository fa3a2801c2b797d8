/*
 * Runs small closures through a pool of worker threads and checks its pending limit, thread
 * niceness, failure reporting and cancelling. Tasks report back through atomics captured by
 * reference, so final values are read once Finish or Cancel has returned. Where timing matters, a
 * test polls for a state instead of assuming it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "core/BackgroundTasks.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// Waits (a few seconds at most) until ready() holds.
template <class Ready>
bool Eventually(Ready ready) {
    for (int i = 0; i < 5000 && !ready(); ++i) std::this_thread::sleep_for(1ms);
    return ready();
}

TEST(BackgroundTasks, RunEveryTaskWithAtMostTheLimitPending) {
    BackgroundTasks tasks(4, 2);
    std::atomic<int> running{0}, most{0}, done{0};
    for (int i = 0; i < 40; ++i)
        tasks.Add([&] {
            const int now = ++running;
            // Raises most to now unless it is already as high. A failed exchange reloads seen, so
            // a larger value stored by another task ends the loop.
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            std::this_thread::sleep_for(200us);
            --running;
            ++done;
        });
    tasks.Finish();
    EXPECT_EQ(done, 40);
    EXPECT_LE(most, 2);
}

#if defined(__linux__)
// The tasks' threads run below the caller, which keeps its own priority.
TEST(BackgroundTasks, ThreadsTakeTheNicenessAskedFor) {
    auto own = [] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); };
    const int caller = own();
    // Lies outside the niceness range of -20 to 19, so a task that did not run would show.
    std::atomic<int> seen{-100};
    BackgroundTasks tasks(2, 2, 5);
    tasks.Add([&] { seen = own(); });
    tasks.Finish();
    EXPECT_EQ(seen, std::min(caller + 5, 19));
    EXPECT_EQ(own(), caller);
}
#endif

TEST(BackgroundTasks, TheEarliestAddedFailureReachesTheCaller) {
    // Two threads are needed, because the first task occupies one until the second has failed on
    // the other.
    BackgroundTasks tasks(2, 4);
    std::atomic<bool> laterFailed{false};
    tasks.Add([&] {
        // Fails only after the task added later has failed.
        Eventually([&] { return tasks.Cancelled(); });
        throw std::runtime_error("first");
    });
    tasks.Add([&] {
        laterFailed = true;
        throw std::runtime_error("second");
    });
    try {
        tasks.Finish();
        ADD_FAILURE() << "no failure reached the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "first");
    }
    EXPECT_TRUE(laterFailed);
}

TEST(BackgroundTasks, AFailureReachesTheNextAdd) {
    BackgroundTasks tasks(1, 1);
    tasks.Add([] { throw std::runtime_error("failed"); });
    // Without this wait the next Add could come before the throw.
    EXPECT_TRUE(Eventually([&] { return tasks.Cancelled(); }));
    EXPECT_THROW(tasks.Add([] {}), std::runtime_error);
}

TEST(BackgroundTasks, CancelEndsTheRunningTasksAndDropsTheQueuedOnes) {
    std::atomic<int> started{0}, ended{0};
    {
        BackgroundTasks tasks(2, 6);
        for (int i = 0; i < 6; ++i)
            tasks.Add([&] {
                ++started;
                while (true) {
                    tasks.ThrowIfCancelled();  // a cancelled task is no failure
                    std::this_thread::sleep_for(1ms);
                }
            });
        ASSERT_TRUE(Eventually([&] { return started == 2; }));
        tasks.Cancel();
        EXPECT_EQ(tasks.Failure(), nullptr);
        // Tasks started by the time Cancel returned: 2 of the 6, as both threads were busy.
        ended = started.load();
    }
    EXPECT_EQ(ended, 2);
}

TEST(BackgroundTasks, AStopWhileWaitingForRoomLeavesTheTasksToTheDestructor) {
    struct Stop {};
    std::atomic<bool> ran{false};
    BackgroundTasks tasks(1, 1);
    tasks.Add([&] {
        while (!tasks.Cancelled()) std::this_thread::sleep_for(1ms);
        ran = true;
    });
    int polls = 0;
    EXPECT_THROW(tasks.Add([] {},
                           [&] {
                               // Two polls return and waiting goes on; the third throws out of Add
                               // on the calling thread.
                               if (++polls == 3) throw Stop{};
                           }),
                 Stop);
    EXPECT_FALSE(ran);
    tasks.Cancel();
    // Read with no further wait, so Cancel must return after the running task has ended.
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace korvale
