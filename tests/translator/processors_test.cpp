// The thread count's sources: cgroup quota files of both versions, the process's cgroup lines
// and TRELVIX_THREADS, parsed as the system writes them and as it might not.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sched.h>

#include "translator/processors.h"

namespace {

TEST(Processors, QuotasGiveWholeProcessors) {
    struct Case {
        const char* cpuMax;
        std::optional<int> processors;
    };
    const Case cases[] = {
        {"max 100000\n", std::nullopt}, {"200000 100000\n", 2}, {"150000 100000\n", 1},
        {"50000 100000\n", 1},          {"400000 100000", 4},   {"", std::nullopt},
        {"garbage\n", std::nullopt},    {"0 100000\n", std::nullopt}, {"300000 0\n", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(processors::fromCpuMax(c.cpuMax), c.processors) << c.cpuMax;
    EXPECT_EQ(processors::fromCfs("-1\n", "100000\n"), std::nullopt);
    EXPECT_EQ(processors::fromCfs("300000\n", "100000\n"), 3);
    EXPECT_EQ(processors::fromCfs("20000\n", "100000\n"), 1);
    EXPECT_EQ(processors::fromCfs("x", "100000"), std::nullopt);
}

TEST(Processors, TheCgroupOfAController) {
    const char* hybrid =
        "9:name=systemd:/\n4:memory:/jobs/a\n2:cpuacct,cpu:/jobs/b\n1:cpuset:/\n0::/jobs/unified\n";
    EXPECT_EQ(processors::cgroupPath(hybrid, "cpu"), "/jobs/b");
    EXPECT_EQ(processors::cgroupPath(hybrid, ""), "/jobs/unified");
    EXPECT_EQ(processors::cgroupPath(hybrid, "cpuset"), "/");
    EXPECT_EQ(processors::cgroupPath(hybrid, "pids"), std::nullopt);
    EXPECT_EQ(processors::cgroupPath("0::/user.slice/session-1.scope\n", ""), "/user.slice/session-1.scope");
    EXPECT_EQ(processors::cgroupPath("0::/user.slice/session-1.scope\n", "cpu"), std::nullopt);
    // "cpu" is not "cpuacct" nor "cpuset", and a line without its fields is left out.
    EXPECT_EQ(processors::cgroupPath("3:cpuacct:/a\n5:cpuset:/b\nbroken\n", "cpu"), std::nullopt);
    EXPECT_EQ(processors::cgroupPath("", ""), std::nullopt);
}

TEST(Processors, TheThreadsAskedFor) {
    EXPECT_EQ(processors::threadsAsked(nullptr), std::nullopt);
    EXPECT_EQ(processors::threadsAsked("0"), 0);
    EXPECT_EQ(processors::threadsAsked("1"), 1);
    EXPECT_EQ(processors::threadsAsked("4"), 4);
    EXPECT_EQ(processors::threadsAsked(""), std::nullopt);
    EXPECT_EQ(processors::threadsAsked("-2"), std::nullopt);
    EXPECT_EQ(processors::threadsAsked("two"), std::nullopt);
    EXPECT_EQ(processors::threadsAsked("3x"), std::nullopt);
    EXPECT_EQ(processors::threadsAsked("99999"), std::nullopt);

    // Set, it is the count whatever the processors; 0 is this thread alone.
    ::setenv("TRELVIX_THREADS", "0", 1);
    EXPECT_EQ(processors::usableThreads().count, 1);
    EXPECT_TRUE(processors::usableThreads().asked);
    ::setenv("TRELVIX_THREADS", "3", 1);
    EXPECT_EQ(processors::usableThreads().count, 3);
    ::unsetenv("TRELVIX_THREADS");
    EXPECT_FALSE(processors::usableThreads().asked);
    EXPECT_GE(processors::usableThreads().count, 1);
}

// The affinity mask bounds the count: pinned to one processor, this thread is the only one.
TEST(Processors, TheAffinityMaskBoundsTheCount) {
    ::unsetenv("TRELVIX_THREADS");
    cpu_set_t previous;
    ASSERT_EQ(sched_getaffinity(0, sizeof previous, &previous), 0);
    int first = 0;
    while (!CPU_ISSET(first, &previous)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const int count = processors::usableThreads().count;
    ASSERT_EQ(sched_setaffinity(0, sizeof previous, &previous), 0);
    EXPECT_EQ(count, 1);
}

}  // namespace
