#include <gtest/gtest.h>

#include <sched.h>

#include <memory>
#include <vector>

#include "foundation/smp/Processors.h"
#include "foundation/smp/SMPThread.h"

using namespace Varno::Common::SMP;

namespace {

class TIdleThread final : public TSMPThread {
protected:
    void Execute() override {}
};

// Restricts the calling thread (the process's main thread in these tests) to
// some of the processors it may use now, and restores the mask afterwards.
class TAffinityScope {
public:
    // picks: indexes into the list of currently allowed processors.
    explicit TAffinityScope(const std::vector<int>& picks) {
        sched_getaffinity(0, sizeof FSaved, &FSaved);
        std::vector<int> allowed;
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &FSaved)) allowed.push_back(cpu);
        cpu_set_t mask;
        CPU_ZERO(&mask);
        for (int pick : picks) {
            if (pick >= static_cast<int>(allowed.size())) return;
            CPU_SET(allowed[static_cast<size_t>(pick)], &mask);
        }
        FApplied = sched_setaffinity(0, sizeof mask, &mask) == 0;
    }
    ~TAffinityScope() { sched_setaffinity(0, sizeof FSaved, &FSaved); }
    bool Applied() const { return FApplied; }

private:
    cpu_set_t FSaved;
    bool FApplied = false;
};

} // namespace

TEST(Processors, CountFollowsTheAffinityMask) {
    const uint32_t all = ProcessorCount(CurrentProcess());
    EXPECT_GE(all, 1u);
    EXPECT_EQ(TSMPThread::RecommendedThreadCount(), static_cast<int32_t>(all));
    {
        // The mask 0b1011 over the allowed processors: three of four.
        TAffinityScope scope({0, 1, 3});
        if (!scope.Applied()) GTEST_SKIP() << "fewer than 4 processors available";
        EXPECT_EQ(ProcessorCount(CurrentProcess()), 3u);
        EXPECT_EQ(TSMPThread::RecommendedThreadCount(), 3);

        // Three workers in a row take the next three values of the rotating counter modulo 3.
        const int32_t base = TSMPThread::IdealProcessorCounter();
        TIdleThread first, second, third;
        EXPECT_EQ(TSMPThread::IdealProcessorCounter(), base + 3);
        EXPECT_EQ(first.GetIdealProcessor(), (base + 1) % 3);
        EXPECT_EQ(second.GetIdealProcessor(), (base + 2) % 3);
        EXPECT_EQ(third.GetIdealProcessor(), (base + 3) % 3);
        if (base == 0) {
            EXPECT_EQ(first.GetIdealProcessor(), 1);
            EXPECT_EQ(second.GetIdealProcessor(), 2);
            EXPECT_EQ(third.GetIdealProcessor(), 0);
        }
    }
    EXPECT_EQ(ProcessorCount(CurrentProcess()), all);
}

TEST(Processors, ASingleProcessorProcessSetsNoIdealProcessor) {
    TAffinityScope scope({0});
    ASSERT_TRUE(scope.Applied());
    EXPECT_EQ(TSMPThread::RecommendedThreadCount(), 1);
    const int32_t base = TSMPThread::IdealProcessorCounter();
    TIdleThread thread;
    EXPECT_EQ(thread.GetIdealProcessor(), -1);
    EXPECT_EQ(TSMPThread::IdealProcessorCounter(), base);
}

TEST(Processors, AnUnknownProcessHasNoProcessors) {
    EXPECT_EQ(ProcessorCount(0x7FFFFFF0), 0u); // no such process id
}
