/*
 * Exercises procedures run on worker threads through a handle. Defer starts the worker; WaitFor
 * joins it, frees it and raises again what the procedure threw, whereas Cancel, or dropping the
 * last handle, tells the worker to terminate and leaves it to free itself. DeferList joins several
 * handles into one with the same behaviour. Termination is cooperative: the procedures that are to
 * be stopped poll CurrentTerminated.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>

#include "foundation/smp/Deferred.h"
#include "ExpectThrow.h"

using namespace Varno::Common::SMP;
using namespace std::chrono_literals;

namespace {

// Signals when it is destroyed: held by a procedure, it shows when the worker
// that runs the procedure has been freed.
class TWatch {
public:
    explicit TWatch(std::promise<void> freed) : FFreed(std::move(freed)) {}
    // A promise can be set only once, so tests share one TWatch through shared_ptr; this runs when
    // the last copy is released.
    ~TWatch() { FFreed.set_value(); }

private:
    std::promise<void> FFreed;
};

} // namespace

TEST(Deferred, RunsTheProcedureWithItsDataOnAWorkerAndWaitForJoins) {
    std::atomic<int> value{0};
    std::thread::id worker;
    int data = 42;
    PDeferred deferred = Defer(
        [&](void* data) {
            // worker is a plain variable: the join in WaitFor is what makes reading it afterwards
            // free of a race.
            worker = std::this_thread::get_id();
            value = *static_cast<int*>(data);
        },
        &data);
    deferred->WaitFor();
    EXPECT_EQ(value.load(), 42);
    EXPECT_NE(worker, std::this_thread::get_id());
    deferred->WaitFor(); // a second wait or cancel does nothing
    deferred->Cancel();
}

TEST(Deferred, WaitForAFinishedThreadReturnsAtOnceAndFreesIt) {
    std::promise<void> freed;
    std::future<void> isFreed = freed.get_future();
    auto watch = std::make_shared<TWatch>(std::move(freed));
    // Built by hand rather than through Defer, so that a raw pointer to the thread can be kept for
    // polling.
    auto thread = std::make_unique<TProcThread>([watch](void*) {}, nullptr);
    watch.reset(); // the procedure holds the only reference now
    TSMPThread* raw = thread.get();
    // Handing the thread over also starts it; nothing else here does, and the loop below waits for
    // it to finish. raw is valid only until WaitFor frees the thread.
    auto deferred = std::make_shared<TDeferred>(std::move(thread));
    while (!raw->GetFinished()) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(deferred->HoldsThread());
    deferred->WaitFor();
    EXPECT_FALSE(deferred->HoldsThread());
    // A wait of zero seconds: the thread must have been freed inside WaitFor, not some time later.
    EXPECT_EQ(isFreed.wait_for(0s), std::future_status::ready);
}

TEST(Deferred, WaitForRaisesWhatTheProcedureRaised) {
    PDeferred deferred = Defer([](void*) { throw std::runtime_error("worker failed"); }, nullptr);
    ASSERT_TRUE(TesseraTest::Throws<std::runtime_error>([&] { deferred->WaitFor(); }, "worker failed"));
    deferred->WaitFor(); // the failure is raised once, the thread is gone
}

TEST(Deferred, CancelTellsARunningWorkerToTerminateAndItFreesItself) {
    std::promise<void> freed;
    std::future<void> isFreed = freed.get_future();
    auto watch = std::make_shared<TWatch>(std::move(freed));
    std::atomic<bool> sawTerminate{false};
    std::atomic<bool> running{false};
    PDeferred deferred = Defer(
        [watch, &sawTerminate, &running](void*) {
            running = true;
            while (!TSMPThread::CurrentTerminated()) std::this_thread::sleep_for(1ms);
            sawTerminate = true;
        },
        nullptr);
    // Without this, the test's own reference would keep the watch alive and the future would never
    // become ready.
    watch.reset();
    while (!running) std::this_thread::sleep_for(1ms);
    // Reached only once the procedure is running, so the cancel meets a worker in the middle of
    // its work.
    deferred->Cancel();
    // This wait also protects the test's locals, which the procedure uses by reference until it
    // ends.
    EXPECT_EQ(isFreed.wait_for(10s), std::future_status::ready) << "the worker freed itself";
    EXPECT_TRUE(sawTerminate.load());
    deferred->Cancel(); // nothing held any more
    deferred->WaitFor();
}

TEST(DeferList, WaitsForEveryWorker) {
    TInterfaceList list;
    std::atomic<int> sum{0};
    int values[8];
    for (int i = 0; i < 8; ++i) {
        // The values are 1 to 8, which add up to the 36 expected below. Each worker gets a pointer
        // to its own element, so the array must outlive them all.
        values[i] = i + 1;
        list.Add(Defer(
            [&sum](void* data) {
                std::this_thread::sleep_for(5ms);
                sum += *static_cast<int*>(data);
            },
            &values[i]));
    }
    list.Add(nullptr); // an entry without work stays empty
    EXPECT_EQ(list.Count(), 9u);
    DeferList(list)->WaitFor();
    EXPECT_EQ(sum.load(), 36);
}

TEST(DeferList, AFailureIsRaisedAfterEveryWorkerHasEnded) {
    TInterfaceList list;
    std::atomic<int> finished{0};
    // Two entries fail, this one at index 0 and another at index 4; the group raises this one.
    list.Add(Defer([](void*) { throw std::runtime_error("first"); }, nullptr));
    for (int i = 0; i < 3; ++i)
        list.Add(Defer(
            [&finished](void*) {
                std::this_thread::sleep_for(20ms);
                ++finished;
            },
            nullptr));
    list.Add(Defer([](void*) { throw std::logic_error("second"); }, nullptr));
    PDeferred group = DeferList(list);
    list.Clear(); // the group holds its own references
    ASSERT_TRUE(TesseraTest::Throws<std::runtime_error>([&] { group->WaitFor(); }, "first"));
    // The three slow workers sleep for 20 ms each, so a count of 3 shows that the failure was held
    // back until they had ended.
    EXPECT_EQ(finished.load(), 3);
}

TEST(DeferList, ReleasingTheGroupWithoutWaitingMakesEveryRunningWorkerTerminateAndFreeItself) {
    constexpr int kWorkers = 4;
    std::vector<std::future<void>> freed;
    std::atomic<int> running{0};
    std::atomic<int> terminated{0};
    {
        TInterfaceList list;
        for (int i = 0; i < kWorkers; ++i) {
            std::promise<void> promise;
            freed.push_back(promise.get_future());
            // Local to one round of the loop, so afterwards the procedure holds the only
            // reference.
            auto watch = std::make_shared<TWatch>(std::move(promise));
            list.Add(Defer(
                [watch, &running, &terminated](void*) {
                    ++running;
                    while (!TSMPThread::CurrentTerminated()) std::this_thread::sleep_for(1ms);
                    ++terminated;
                },
                nullptr));
        }
        PDeferred group = DeferList(list);
        while (running < kWorkers) std::this_thread::sleep_for(1ms);
        // The list and the group go out of scope here, unwaited.
    }
    // Waiting for every worker comes first, as terminated is complete only then and the workers
    // still use the counters.
    for (auto& f : freed) EXPECT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(terminated.load(), kWorkers);
}

TEST(SMPThread, AThreadNeverStartedIsFreedWithoutRunning) {
    std::atomic<bool> ran{false};
    {
        auto thread = std::make_unique<TProcThread>([&ran](void*) { ran = true; }, nullptr);
        EXPECT_TRUE(thread->GetSuspended());
        thread->WaitFor(); // returns at once
        // Takes over ownership. The thread will never run and so cannot free itself, which means
        // it has to be freed here.
        TSMPThread::ReleaseOnTerminate(std::move(thread));
    }
    EXPECT_FALSE(ran.load());
}
