#include "platform/split.h"

#include <gtest/gtest.h>

#include <sched.h>

namespace {

// Pins the calling thread to its first `count` allowed CPUs for the scope.
class Pinned {
public:
    explicit Pinned(int count)
    {
        sched_getaffinity(0, sizeof m_Old, &m_Old);
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
            if (CPU_ISSET(cpu, &m_Old))
                CPU_SET(cpu, &set), ++taken;
        m_Ok = CPU_COUNT(&set) == count && sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~Pinned() { sched_setaffinity(0, sizeof m_Old, &m_Old); }
    bool Ok() const { return m_Ok; }

private:
    cpu_set_t m_Old;
    bool m_Ok = false;
};

} // namespace

TEST(CpuQuota, ReadsTheCgroupLine)
{
    struct Case {
        const char* line;
        int cpus; // 0: no limit
    } cases[] = {
        {"max 100000\n", 0},   {"200000 100000\n", 2}, {"150000 100000", 2},
        {"50000 100000\n", 1}, {"1 100000\n", 1},      {"", 0},
        {"100000", 0},         {"-1 100000", 0},       {"100000 0", 0},
        {"abc 100000", 0},     {"100000 100000 5", 0}, {"1600000 100000\n", 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto cpus = platform::CpusOfQuota(c.line);
        EXPECT_EQ(cpus.value_or(0), c.cpus);
    }
}

TEST(AllowedCpus, FollowTheAffinityMask)
{
    const int all = platform::AllowedCpus();
    ASSERT_GE(all, 1);
    {
        Pinned one(1);
        ASSERT_TRUE(one.Ok());
        EXPECT_EQ(platform::AllowedCpus(), 1);
        EXPECT_EQ(platform::ThreadsFor(1 << 30, 1), 1);
        EXPECT_EQ(platform::ThreadsFor(1 << 30, 1, 5), 5);
    }
    if (all >= 3) {
        Pinned three(3);
        ASSERT_TRUE(three.Ok());
        EXPECT_EQ(platform::AllowedCpus(), 3);
        EXPECT_EQ(platform::ThreadsFor(1 << 30, 1), 3);
        EXPECT_EQ(platform::ThreadsFor(2, 1), 2);
    }
    EXPECT_EQ(platform::AllowedCpus(), all);
}
