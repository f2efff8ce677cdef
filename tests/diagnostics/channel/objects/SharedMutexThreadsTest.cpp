// One named mutex used by several threads of a process at once, through one
// object and through several objects of the same name: it excludes them all,
// and each wait is a plain one (no thread is taken for one that ended).
#include "diagnostics/channel/SharedObjects.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace Varno::Common::DebugTools::Shared;

TEST(SharedMutexThreads, ThreadsThroughOneObjectOrManyAreExcluded) {
    const std::string name = "Global\\ObjectsTest.Threads";
    constexpr int objects = 2, threadsPerObject = 3, rounds = 300;
    std::vector<std::unique_ptr<TNamedMutex>> mutexes;
    for (int i = 0; i < objects; ++i) {
        mutexes.push_back(TNamedMutex::Create(name));
        ASSERT_NE(mutexes.back(), nullptr);
    }
    int inside = 0, overlaps = 0, count = 0, unexpected = 0; // guarded by the mutex alone
    std::vector<std::thread> threads;
    for (int t = 0; t < objects * threadsPerObject; ++t) {
        threads.emplace_back([&, t] {
            TNamedMutex& mutex = *mutexes[static_cast<size_t>(t % objects)];
            for (int round = 0; round < rounds; ++round) {
                if (mutex.Wait(10000) != TWaitResult::wrSignalled) {
                    ++unexpected; // may race: then the test fails anyway
                    continue;
                }
                if (inside++ != 0) ++overlaps;
                if (round % 32 == 0) std::this_thread::yield();
                ++count;
                --inside;
                mutex.Release();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(unexpected, 0);
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(count, objects * threadsPerObject * rounds);
}

} // namespace
