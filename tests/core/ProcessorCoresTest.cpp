#include <gtest/gtest.h>
#include <sched.h>

#include "core/ProcessorCores.h"

namespace korvale {
namespace {

// The cores granted by the CPU affinity, as taskset or a scheduler's cpuset
// narrows them, not the machine's.
TEST(ProcessorCores, FollowTheAffinityNotTheMachine) {
    cpu_set_t granted;
    CPU_ZERO(&granted);
    ASSERT_EQ(sched_getaffinity(0, sizeof granted, &granted), 0);
    EXPECT_EQ(ProcessorCores(), static_cast<unsigned>(CPU_COUNT(&granted)));

    int first = 0;
    while (!CPU_ISSET(first, &granted)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const unsigned narrowed = ProcessorCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof granted, &granted), 0);
    EXPECT_EQ(narrowed, 1u);
}

}  // namespace
}  // namespace korvale
