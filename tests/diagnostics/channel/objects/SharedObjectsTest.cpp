// The named shared objects on POSIX, across real processes (fork). The
// executable runs under support/private-shm.sh, with a /dev/shm of its own.
#include "diagnostics/channel/SharedObjects.h"
#include "diagnostics/channel/platform/posix/SharedObjectLayout.h"
#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace Varno::Common::DebugTools::Shared;
using Clock = std::chrono::steady_clock;

constexpr uint32_t Forever = 0xFFFFFFFF;

// Runs body in a child process; its return value is the child's exit code.
template <class F>
pid_t Spawn(F body) {
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A child never outlives a test that was ended early.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) _exit(127);
        _exit(body());
    }
    return pid;
}

// One-way "I am there" notes between processes.
class TPipe {
public:
    TPipe() { EXPECT_EQ(pipe(FFds), 0); }
    ~TPipe() {
        close(FFds[0]);
        close(FFds[1]);
    }
    void Signal() {
        const char note = 1;
        (void)!write(FFds[1], &note, 1);
    }
    bool Await(int milliseconds = 5000) {
        pollfd entry{FFds[0], POLLIN, 0};
        if (poll(&entry, 1, milliseconds) != 1) return false;
        char note = 0;
        return read(FFds[0], &note, 1) == 1;
    }

private:
    int FFds[2]{-1, -1};
};

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string ShmPath(const std::string& name) { return "/" + name; }

mode_t ShmMode(const std::string& name) {
    const int fd = shm_open(ShmPath(name).c_str(), O_RDONLY, 0);
    if (fd < 0) return 0;
    struct stat status {};
    fstat(fd, &status);
    close(fd);
    return status.st_mode & 07777;
}

TEST(SharedMutex, ProcessesRacingToCreateShareOneMutexThatExcludes) {
    // Four processes create the same new name at once, then count in shared
    // memory under the mutex; a lost update or an overlap shows a fault.
    struct TCounter {
        std::atomic<int> Inside;
        int Overlaps;
        int Count;
    };
    auto memory = TSharedMemory::Create("Global\\ObjectsTest.Counter", sizeof(TCounter));
    ASSERT_NE(memory, nullptr);
    constexpr int processes = 4, rounds = 300;
    TPipe start;
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        children.push_back(Spawn([&] {
            if (!start.Await()) return 10;
            auto mutex = TNamedMutex::Create("Global\\ObjectsTest.Exclusion");
            auto counter = TSharedMemory::Open("Global\\ObjectsTest.Counter", sizeof(TCounter), true);
            if (!mutex || !counter) return 11;
            auto* shared = reinterpret_cast<TCounter*>(counter->Data());
            for (int round = 0; round < rounds; ++round) {
                if (mutex->Wait(Forever) != TWaitResult::wrSignalled) return 12;
                if (shared->Inside.fetch_add(1) != 0) ++shared->Overlaps;
                const int seen = shared->Count;
                if (round % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                shared->Count = seen + 1;
                shared->Inside.fetch_sub(1);
                mutex->Release();
            }
            return 0;
        }));
    }
    for (int i = 0; i < processes; ++i) start.Signal();
    for (pid_t child : children) EXPECT_EQ(TesseraTest::WaitChild(child), 0);
    const auto* shared = reinterpret_cast<const TCounter*>(memory->Data());
    EXPECT_EQ(shared->Overlaps, 0);
    EXPECT_EQ(shared->Count, processes * rounds);
    EXPECT_EQ(ShmMode("Global\\ObjectsTest.Exclusion"), 0600u);
}

TEST(SharedMutex, DeadOwnerLeavesItAbandonedToTheNextWaiterWhoThenOwnsIt) {
    const std::string name = "Global\\ObjectsTest.Abandoned";
    auto mutex = TNamedMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    TPipe held;
    const pid_t owner = Spawn([&] {
        auto own = TNamedMutex::Create(name);
        if (!own || own->Wait(Forever) != TWaitResult::wrSignalled) return 1;
        held.Signal();
        pause();
        return 0;
    });
    ASSERT_TRUE(held.Await());
    EXPECT_EQ(mutex->Wait(0), TWaitResult::wrTimeout);
    kill(owner, SIGKILL);
    EXPECT_EQ(TesseraTest::WaitChild(owner), 128 + SIGKILL);

    EXPECT_EQ(mutex->Wait(1000), TWaitResult::wrAbandoned);
    auto probe = [&] {
        return TesseraTest::WaitChild(Spawn([&] {
            auto other = TNamedMutex::Create(name);
            if (!other) return 1;
            const TWaitResult result = other->Wait(0);
            if (result == TWaitResult::wrSignalled) other->Release();
            return 10 + static_cast<int>(result);
        }));
    };
    EXPECT_EQ(probe(), 10 + static_cast<int>(TWaitResult::wrTimeout)) << "the waiter owns it now";
    mutex->Release();
    EXPECT_EQ(probe(), 10 + static_cast<int>(TWaitResult::wrSignalled)) << "consistent again, no longer abandoned";

    // A thread that ends while it holds the mutex abandons it too.
    auto heldByThread = TNamedMutex::Create(name);
    ASSERT_NE(heldByThread, nullptr);
    std::thread([&] { EXPECT_EQ(heldByThread->Wait(0), TWaitResult::wrSignalled); }).join();
    EXPECT_EQ(mutex->Wait(1000), TWaitResult::wrAbandoned);
    mutex->Release();
}

TEST(SharedMutex, OwnershipBelongsToTheThreadAndCountsRepeatedWaits) {
    const std::string name = "Global\\ObjectsTest.Ownership";
    auto mutex = TNamedMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);

    // Another process times out: at once with 0, after the time given otherwise.
    const int waited = TesseraTest::WaitChild(Spawn([&] {
        auto other = TNamedMutex::Create(name);
        if (!other || other->Wait(0) != TWaitResult::wrTimeout) return 1;
        const auto start = Clock::now();
        if (other->Wait(200) != TWaitResult::wrTimeout) return 2;
        const long long elapsed = MillisecondsSince(start);
        return elapsed >= 190 && elapsed < 2000 ? 0 : 3;
    }));
    EXPECT_EQ(waited, 0);

    // Another thread can neither take it nor release it.
    std::thread([&] {
        EXPECT_EQ(mutex->Wait(0), TWaitResult::wrTimeout);
        mutex->Release();
    }).join();
    auto heldElsewhere = [&] {
        return TesseraTest::WaitChild(Spawn([&] {
            auto other = TNamedMutex::Create(name);
            return other && other->Wait(0) == TWaitResult::wrTimeout ? 1 : 0;
        }));
    };
    EXPECT_EQ(heldElsewhere(), 1);

    // The owner may wait again; it then releases as often as it waited.
    EXPECT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    mutex->Release();
    EXPECT_EQ(heldElsewhere(), 1);
    mutex->Release();
    EXPECT_EQ(heldElsewhere(), 0);
}

TEST(SharedMutex, DestroyingTheObjectReleasesWhatItHolds) {
    const std::string name = "Global\\ObjectsTest.Destroyed";
    auto mutex = TNamedMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    mutex.reset();
    auto again = TNamedMutex::Create(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  auto other = TNamedMutex::Create(name);
                  return other && other->Wait(0) == TWaitResult::wrSignalled ? 0 : 1;
              })),
              0);
}

class SharedEventReset : public testing::TestWithParam<bool> {};

TEST_P(SharedEventReset, StateFollowsSetWaitAndReset) {
    const bool manual = GetParam();
    const std::string name = manual ? "Global\\ObjectsTest.Manual" : "Global\\ObjectsTest.Auto";
    auto event = TNamedEvent::Create(name, manual);
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_EQ(event->Wait(0), TWaitResult::wrTimeout);

    event->Set();
    EXPECT_TRUE(event->IsSignalled());
    EXPECT_TRUE(event->IsSignalled()) << "looking does not clear it";
    EXPECT_EQ(event->Wait(0), TWaitResult::wrSignalled);
    EXPECT_EQ(event->IsSignalled(), manual);
    EXPECT_EQ(event->Wait(0), manual ? TWaitResult::wrSignalled : TWaitResult::wrTimeout);

    event->Set();
    event->Reset();
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_EQ(event->Wait(50), TWaitResult::wrTimeout);

    // An existing event keeps its kind whatever a later Create asks for.
    auto reopened = TNamedEvent::Create(name, !manual);
    ASSERT_NE(reopened, nullptr);
    reopened->Set();
    EXPECT_EQ(event->Wait(0), TWaitResult::wrSignalled);
    EXPECT_EQ(reopened->IsSignalled(), manual);
}

TEST_P(SharedEventReset, SetInAnotherProcessWakesManualAllAutoOneWaiter) {
    const bool manual = GetParam();
    const std::string name = manual ? "Global\\ObjectsTest.WakeManual" : "Global\\ObjectsTest.WakeAuto";
    auto event = TNamedEvent::Create(name, manual);
    ASSERT_NE(event, nullptr);
    TPipe waiting;
    std::vector<pid_t> waiters;
    for (int i = 0; i < 2; ++i) {
        waiters.push_back(Spawn([&] {
            auto mine = TNamedEvent::Open(name);
            if (!mine) return 9;
            waiting.Signal();
            const TWaitResult result = mine->Wait(1500);
            return result == TWaitResult::wrSignalled ? 1 : result == TWaitResult::wrTimeout ? 0 : 8;
        }));
    }
    ASSERT_TRUE(waiting.Await());
    ASSERT_TRUE(waiting.Await());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto start = Clock::now();
    EXPECT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  auto setter = TNamedEvent::Open(name);
                  if (!setter) return 1;
                  setter->Set();
                  return 0;
              })),
              0);
    int woken = 0;
    for (pid_t waiter : waiters) woken += TesseraTest::WaitChild(waiter);
    EXPECT_EQ(woken, manual ? 2 : 1);
    EXPECT_EQ(event->IsSignalled(), manual);
    if (manual) {
        EXPECT_LT(MillisecondsSince(start), 1000) << "the waiters were woken, not timed out";
    }
}

INSTANTIATE_TEST_SUITE_P(ManualAndAuto, SharedEventReset, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Manual" : "Auto"; });

TEST(SharedEvent, OpenFindsOnlyExistingEvents) {
    EXPECT_EQ(TNamedEvent::Open("Global\\ObjectsTest.Absent"), nullptr);
    ASSERT_NE(TNamedMutex::Create("Global\\ObjectsTest.AMutex"), nullptr);
    EXPECT_EQ(TNamedEvent::Open("Global\\ObjectsTest.AMutex"), nullptr) << "a mutex is no event";
    EXPECT_EQ(TNamedEvent::Create("Global\\ObjectsTest.AMutex", true), nullptr);
    auto event = TNamedEvent::Create("Global\\ObjectsTest.Present", true);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ShmMode("Global\\ObjectsTest.Present"), 0600u);
    auto opened = TNamedEvent::Open("Global\\ObjectsTest.Present");
    ASSERT_NE(opened, nullptr);
    opened->Set();
    EXPECT_TRUE(event->IsSignalled());
}

// A process that dies inside Set, after changing the state but before waking
// anyone, must not strand the waiters, nor stop later Sets.
TEST(SharedEvent, SurvivesASetterThatDiedBeforeWakingTheWaiters) {
    using Varno::Common::DebugTools::Shared::Posix::TEventBlock;
    const std::string name = "Global\\ObjectsTest.DiedInSet";
    auto event = TNamedEvent::Create(name, false);
    ASSERT_NE(event, nullptr);
    TPipe waiting;
    const pid_t waiter = Spawn([&] {
        auto mine = TNamedEvent::Open(name);
        if (!mine) return 9;
        waiting.Signal();
        const auto start = Clock::now();
        const TWaitResult result = mine->Wait(3000);
        if (result != TWaitResult::wrSignalled) return 10 + static_cast<int>(result);
        return MillisecondsSince(start) < 2000 ? 0 : 20;
    });
    ASSERT_TRUE(waiting.Await());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  const int fd = shm_open(ShmPath(name).c_str(), O_RDWR, 0);
                  if (fd < 0) return 1;
                  void* address = mmap(nullptr, sizeof(TEventBlock), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
                  if (address == MAP_FAILED) return 2;
                  static_cast<TEventBlock*>(address)->Signalled.store(1);
                  return 0; // dies here, before the wake-up
              })),
              0);
    EXPECT_EQ(TesseraTest::WaitChild(waiter), 0);
    EXPECT_FALSE(event->IsSignalled()) << "the waiter consumed the auto-reset state";

    EXPECT_EQ(event->Wait(100), TWaitResult::wrTimeout);
    EXPECT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  auto setter = TNamedEvent::Open(name);
                  if (!setter) return 1;
                  setter->Set();
                  return 0;
              })),
              0);
    EXPECT_EQ(event->Wait(1000), TWaitResult::wrSignalled);
    EXPECT_EQ(event->Wait(0), TWaitResult::wrTimeout);
}

// A viewer killed while it waits for an event must not take the event with
// it: setting it afterwards returns at once and wakes the next waiter. The
// scenario runs in a child that an alarm ends if anything blocks.
TEST(SharedEvent, AWaiterKilledWhileWaitingDoesNotBlockSetOrLaterWaiters) {
    const std::string name = "Global\\ObjectsTest.KilledWaiter";
    const int result = TesseraTest::WaitChild(Spawn([&] {
        alarm(10);
        auto event = TNamedEvent::Create(name, false);
        if (!event) return 1;
        for (int killed = 0; killed < 2; ++killed) {
            // The victim is woken a few times, then killed while it waits again.
            TPipe woken;
            const pid_t victim = Spawn([&] {
                auto mine = TNamedEvent::Open(name);
                if (!mine) return 9;
                woken.Signal();
                for (;;) {
                    if (mine->Wait(Forever) != TWaitResult::wrSignalled) return 8;
                    woken.Signal();
                }
            });
            if (!woken.Await()) return 2;
            for (int round = 0; round < 3; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                event->Set();
                if (!woken.Await()) return 3;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(victim, SIGKILL);
            if (TesseraTest::WaitChild(victim) != 128 + SIGKILL) return 4;
        }
        for (int round = 0; round < 3; ++round) {
            TPipe ready;
            std::atomic<TWaitResult> outcome{TWaitResult::wrFailed};
            std::thread waiter([&] {
                ready.Signal();
                outcome = event->Wait(3000);
            });
            if (!ready.Await()) return 5;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            event->Set();
            waiter.join();
            if (outcome != TWaitResult::wrSignalled) return 6;
        }
        return 0;
    }));
    EXPECT_EQ(result, 0) << (result == 128 + SIGALRM ? "blocked by the dead waiters" : "a wait or wake-up failed");
}

TEST(SharedMemory, BothProcessesSeeTheSameBytes) {
    constexpr size_t size = 70000;
    auto created = TSharedMemory::Create("Global\\ObjectsTest.Buffer", size);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->Size(), size);
    EXPECT_EQ(ShmMode("Global\\ObjectsTest.Buffer"), 0600u);
    for (size_t i = 0; i < size; ++i) created->Data()[i] = static_cast<uint8_t>(i * 7);

    EXPECT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  auto reader = TSharedMemory::Open("Global\\ObjectsTest.Buffer", size, false);
                  if (!reader || reader->Size() != size) return 1;
                  for (size_t i = 0; i < size; ++i)
                      if (reader->Data()[i] != static_cast<uint8_t>(i * 7)) return 2;
                  auto writer = TSharedMemory::Open("Global\\ObjectsTest.Buffer", size, true);
                  if (!writer) return 3;
                  std::memcpy(writer->Data() + size - 5, "child", 5);
                  return 0;
              })),
              0);
    EXPECT_EQ(std::memcmp(created->Data() + size - 5, "child", 5), 0);

    EXPECT_EQ(TSharedMemory::Open("Global\\ObjectsTest.NoBuffer", 16, false), nullptr);
    EXPECT_EQ(TSharedMemory::Open("Global\\ObjectsTest.Buffer", size + 1, false), nullptr) << "larger than the object";
    auto again = TSharedMemory::Create("Global\\ObjectsTest.Buffer", 16);
    ASSERT_NE(again, nullptr) << "an existing buffer is opened";
    EXPECT_EQ(again->Data()[1], 7);
}

// An object that is not ours alone is never used: another user's, or one
// others may write.
TEST(SharedObjectTrust, ObjectsOfOtherUsersOrWritableByOthersAreRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "making another user's object needs root";
    struct TCase {
        const char* Name;
        uid_t Owner;
        mode_t Mode;
    };
    const uid_t me = geteuid();
    const TCase cases[] = {
        {"Global\\ObjectsTest.Foreign", 12345, 0600},
        {"Global\\ObjectsTest.GroupWritable", me, 0620},
        {"Global\\ObjectsTest.WorldWritable", me, 0602},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const int fd = shm_open(ShmPath(c.Name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, 65536), 0);
        if (fchown(fd, c.Owner, static_cast<gid_t>(-1)) != 0) {
            close(fd);
            GTEST_SKIP() << "uid 12345 cannot be given here (user namespace)";
        }
        ASSERT_EQ(fchmod(fd, c.Mode), 0);
        close(fd);
        EXPECT_EQ(TNamedMutex::Create(c.Name), nullptr);
        EXPECT_EQ(TNamedEvent::Create(c.Name, true), nullptr);
        EXPECT_EQ(TNamedEvent::Open(c.Name), nullptr);
        EXPECT_EQ(TSharedMemory::Create(c.Name, 4096), nullptr);
        EXPECT_EQ(TSharedMemory::Open(c.Name, 4096, false), nullptr);
    }
}

TEST(SharedObjectTrust, ObjectWhoseCreatorNeverFinishedIsGivenUpOnInBoundedTime) {
    const std::string name = "Global\\ObjectsTest.Unfinished";
    const int fd = shm_open(ShmPath(name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    // A mutex's size, but its ready word stays 0.
    ASSERT_EQ(ftruncate(fd, sizeof(Varno::Common::DebugTools::Shared::Posix::TMutexBlock)), 0);
    close(fd);
    const auto start = Clock::now();
    EXPECT_EQ(TNamedMutex::Create(name), nullptr);
    const long long elapsed = MillisecondsSince(start);
    EXPECT_GE(elapsed, 900) << "the opener waits for a slow creator";
    EXPECT_LT(elapsed, 3000);
}

} // namespace
