// The named shared objects on POSIX, across real processes (fork). The
// executable runs under support/private-shm.sh, with a /dev/shm of its own.
#include "diagnostics/channel/SharedObjects.h"
#include "diagnostics/channel/platform/posix/SharedFile.h"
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
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using namespace Varno::Common::DebugTools::Shared;
using Varno::Common::DebugTools::Shared::Posix::SharedObjectPath;
using Clock = std::chrono::steady_clock;

// The timeout for waits that only the object itself, or a kill, should end.
constexpr uint32_t Forever = 0xFFFFFFFF;

// Runs body in a child process; its return value is the child's exit code.
template <class F>
pid_t Spawn(F body) {
    // Taken before the fork, so that the child can tell whether its parent is still the same
    // process.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // A child never outlives a test that was ended early.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after the prctl call. If it died between
        // fork and prctl no signal comes, but the child then has another parent and leaves here.
        if (getppid() != parent) _exit(127);
        // _exit skips the exit handlers and static destructors that the child copied from the test
        // program. Objects local to body are already destroyed by then, since body has returned.
        // Only the low 8 bits of the value reach the parent, so the codes in these tests stay
        // small.
        _exit(body());
    }
    return pid;
}

// T must be trivially copyable, because its bytes are copied straight out of the shared block.
template <class T>
T ReadValue(TSharedMemory& memory, size_t offset = 0) {
    T value{};
    memory.Read(offset, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&value), sizeof value));
    return value;
}

// The counterpart of ReadValue. A read followed by a write is not one atomic step, so whoever
// changes a shared value this way must hold a mutex around both.
template <class T>
void WriteValue(TSharedMemory& memory, T value, size_t offset = 0) {
    memory.Write(offset, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&value), sizeof value));
}

// One-way "I am there" notes between processes.
class TPipe {
public:
    TPipe() { EXPECT_EQ(pipe(FFds), 0); }
    ~TPipe() {
        close(FFds[0]);
        close(FFds[1]);
    }
    // Notes queue up in the pipe: one sent before the other side calls Await is not lost, and n
    // notes let n calls of Await through.
    void Signal() {
        const char note = 1;
        (void)!write(FFds[1], &note, 1);
    }
    // The time limit is needed because every process forked after the pipe was made holds its
    // write end too, the reader included. The death of the sender therefore gives no end of file,
    // and a bare read would block for good.
    bool Await(int milliseconds = 5000) {
        pollfd entry{FFds[0], POLLIN, 0};
        if (poll(&entry, 1, milliseconds) != 1) return false;
        char note = 0;
        // Takes exactly one note, so that several readers of one pipe get one each.
        return read(FFds[0], &note, 1) == 1;
    }

private:
    int FFds[2]{-1, -1};
};

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Gives 0 when the file cannot be opened, which no test here takes for the expected 0600. The mask
// drops the file type and keeps the permissions with the set-id and sticky bits.
mode_t ShmMode(const std::string& name) {
    const int fd = open(SharedObjectPath(name).c_str(), O_RDONLY);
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
        int Inside;
        int Overlaps;
        int Count;
    };
    // Made before the fork and held to the end, so the children only have to open it and the
    // totals can still be read after they have left.
    auto memory = TSharedMemory::Create("Global\\ObjectsTest.Counter", sizeof(TCounter));
    ASSERT_NE(memory, nullptr);
    constexpr int processes = 4, rounds = 300;
    // The starting gun: the children block on it until all of them exist, so that their calls of
    // Create fall close together.
    TPipe start;
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        children.push_back(Spawn([&] {
            if (!start.Await()) return 10;
            auto mutex = TNamedMutex::Create("Global\\ObjectsTest.Exclusion");
            auto counter = TSharedMemory::Open("Global\\ObjectsTest.Counter", sizeof(TCounter), true);
            // Each step has an exit code of its own, so a failed run tells where the child gave
            // up.
            if (!mutex || !counter) return 11;
            for (int round = 0; round < rounds; ++round) {
                if (mutex->Wait(Forever) != TWaitResult::wrSignalled) return 12;
                // Inside is 1 in shared memory from the first write to the second. A process that
                // got in meanwhile would read the 1 and count an overlap.
                TCounter shared = ReadValue<TCounter>(*counter);
                if (shared.Inside != 0) ++shared.Overlaps;
                shared.Inside = 1;
                WriteValue(*counter, shared);
                // Staying inside a little longer in rounds 0, 16, up to 288 gives the other
                // processes a real chance to run into an occupied section.
                if (round % 16 == 0) std::this_thread::sleep_for(std::chrono::microseconds(50));
                // Read again instead of reusing the copy, so that marks made by an intruder in the
                // meantime are kept and not overwritten.
                shared = ReadValue<TCounter>(*counter);
                ++shared.Count;
                shared.Inside = 0;
                WriteValue(*counter, shared);
                // Comes after the last write: released any earlier, the next process could read
                // the old count and an update would be lost.
                mutex->Release();
            }
            return 0;
        }));
    }
    // One note for each child, since each Await uses one up.
    for (int i = 0; i < processes; ++i) start.Signal();
    for (pid_t child : children) EXPECT_EQ(TesseraTest::WaitChild(child), 0);
    const TCounter shared = ReadValue<TCounter>(*memory);
    EXPECT_EQ(shared.Overlaps, 0);
    // 4 processes of 300 rounds must give 1200; a smaller number means that updates were lost.
    EXPECT_EQ(shared.Count, processes * rounds);
    EXPECT_EQ(ShmMode("Global\\ObjectsTest.Counter"), 0600u);
    // The test process never opened this mutex itself, so the children had the only objects of
    // that name, and these were destroyed when their bodies returned.
    EXPECT_FALSE(std::filesystem::exists(SharedObjectPath("Global\\ObjectsTest.Exclusion")))
        << "the last process that held it removed it";
}

TEST(SharedMutex, DeadOwnerLeavesItAbandonedToTheNextWaiterWhoThenOwnsIt) {
    const std::string name = "Global\\ObjectsTest.Abandoned";
    auto mutex = TNamedMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    TPipe held;
    const pid_t owner = Spawn([&] {
        // The child makes its own object after the fork and does not use the copy of the parent's.
        auto own = TNamedMutex::Create(name);
        if (!own || own->Wait(Forever) != TWaitResult::wrSignalled) return 1;
        // Sent only once the mutex is held; pause then keeps the child holding it until the kill.
        held.Signal();
        pause();
        return 0;
    });
    ASSERT_TRUE(held.Await());
    // Shows that the child really holds the mutex, without which the kill would abandon nothing.
    EXPECT_EQ(mutex->Wait(0), TWaitResult::wrTimeout);
    kill(owner, SIGKILL);
    // A child ended by a signal is reported as 128 plus the signal number, here 128 + 9 = 137.
    // Waiting for it also makes sure that the owner is gone before the next wait begins.
    EXPECT_EQ(TesseraTest::WaitChild(owner), 128 + SIGKILL);

    // wrAbandoned reports how the former owner ended, but it grants ownership like wrSignalled
    // does, so a Release has to follow.
    EXPECT_EQ(mutex->Wait(1000), TWaitResult::wrAbandoned);
    // Asks from a new process whether the mutex is free, because the owning thread could simply
    // take it again. The result is shifted by 10 to keep it apart from code 1, a failed Create,
    // and a mutex that was obtained is given back.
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
    // The object heldByThread outlives the thread, so it is the end of the thread, not the
    // destruction of the object, that abandons the mutex. The join puts that end before the next
    // wait.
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
        // The lower bound allows 10 ms for timer inaccuracy, the upper one leaves room for a busy
        // machine.
        return elapsed >= 190 && elapsed < 2000 ? 0 : 3;
    }));
    EXPECT_EQ(waited, 0);

    // Another thread can neither take it nor release it.
    std::thread([&] {
        // The same object in another thread is refused like another process would be. The Release
        // that follows must change nothing, which the check after the join confirms.
        EXPECT_EQ(mutex->Wait(0), TWaitResult::wrTimeout);
        mutex->Release();
    }).join();
    // Gives 1 if another process finds the mutex taken. If that process gets it instead, its
    // object is destroyed as the body returns and so lets go of the mutex again.
    auto heldElsewhere = [&] {
        return TesseraTest::WaitChild(Spawn([&] {
            auto other = TNamedMutex::Create(name);
            return other && other->Wait(0) == TWaitResult::wrTimeout ? 1 : 0;
        }));
    };
    EXPECT_EQ(heldElsewhere(), 1);

    // The owner may wait again; it then releases as often as it waited.
    EXPECT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    // Two waits less one release leave one, so the mutex is still held; the second release frees
    // it.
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
    // Waited for twice, so that destroying the object has to undo both waits and not just one.
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    mutex.reset();
    auto again = TNamedMutex::Create(name);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  auto other = TNamedMutex::Create(name);
                  // Only wrSignalled counts: a mutex reported as abandoned would fail here just as
                  // one still held would.
                  return other && other->Wait(0) == TWaitResult::wrSignalled ? 0 : 1;
              })),
              0);
}

// The parameter is true for a manual-reset event and false for an auto-reset one.
class SharedEventReset : public testing::TestWithParam<bool> {};

TEST_P(SharedEventReset, StateFollowsSetWaitAndReset) {
    const bool manual = GetParam();
    // Each kind gets its own name, because an event that already exists keeps the kind it was made
    // with.
    const std::string name = manual ? "Global\\ObjectsTest.Manual" : "Global\\ObjectsTest.Auto";
    auto event = TNamedEvent::Create(name, manual);
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_EQ(event->Wait(0), TWaitResult::wrTimeout);

    event->Set();
    EXPECT_TRUE(event->IsSignalled());
    EXPECT_TRUE(event->IsSignalled()) << "looking does not clear it";
    EXPECT_EQ(event->Wait(0), TWaitResult::wrSignalled);
    // The wait that succeeded used up the state of an auto-reset event and left that of a manual
    // one set.
    EXPECT_EQ(event->IsSignalled(), manual);
    EXPECT_EQ(event->Wait(0), manual ? TWaitResult::wrSignalled : TWaitResult::wrTimeout);

    event->Set();
    event->Reset();
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_EQ(event->Wait(50), TWaitResult::wrTimeout);

    // An existing event keeps its kind whatever a later Create asks for.
    auto reopened = TNamedEvent::Create(name, !manual);
    ASSERT_NE(reopened, nullptr);
    // Set through one object, waited for through the other: both stand for the same event. If the
    // kind had followed the second Create, the state left after this wait would be the opposite
    // one.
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
            // 1 means woken and 0 timed out, so the sum of the exit codes is the number woken: 1 +
            // 1 for manual, 1 + 0 for auto. The failure codes 8 and 9 push the sum past either.
            return result == TWaitResult::wrSignalled ? 1 : result == TWaitResult::wrTimeout ? 0 : 8;
        }));
    }
    ASSERT_TRUE(waiting.Await());
    ASSERT_TRUE(waiting.Await());
    // The note is sent before Wait is called, so this pause gives both waiters time to fall
    // asleep. Otherwise they might just find the event already set, and no wake-up would be
    // tested.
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
    // The one waiter that was woken cleared the auto-reset event, while a manual one stays set
    // until it is reset.
    EXPECT_EQ(event->IsSignalled(), manual);
    // With auto reset the second waiter uses up its 1500 ms, so the time says something only in
    // the manual case.
    if (manual) {
        EXPECT_LT(MillisecondsSince(start), 1000) << "the waiters were woken, not timed out";
    }
}

INSTANTIATE_TEST_SUITE_P(ManualAndAuto, SharedEventReset, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Manual" : "Auto"; });

TEST(SharedEvent, OpenFindsOnlyExistingEvents) {
    EXPECT_EQ(TNamedEvent::Open("Global\\ObjectsTest.Absent"), nullptr);
    const auto mutex = TNamedMutex::Create("Global\\ObjectsTest.AMutex");
    ASSERT_NE(mutex, nullptr);
    // A name stands for one object whatever its kind, so an event can be neither opened nor
    // created under the name of a live mutex.
    EXPECT_EQ(TNamedEvent::Open("Global\\ObjectsTest.AMutex"), nullptr) << "a mutex is no event";
    EXPECT_EQ(TNamedEvent::Create("Global\\ObjectsTest.AMutex", true), nullptr);
    auto event = TNamedEvent::Create("Global\\ObjectsTest.Present", true);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(ShmMode("Global\\ObjectsTest.Present"), 0600u);
    auto opened = TNamedEvent::Open("Global\\ObjectsTest.Present");
    ASSERT_NE(opened, nullptr);
    // Set through the opened object and seen through the created one, which shows that both use
    // the same block.
    opened->Set();
    EXPECT_TRUE(event->IsSignalled());
}

// A process that dies inside Set, after changing the state but before waking
// anyone, must not strand the waiters, nor stop later Sets.
TEST(SharedEvent, SurvivesASetterThatDiedBeforeWakingTheWaiters) {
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
        // No wake-up ever comes, so the waiter has to look at the state again by itself. Ending
        // within 2000 of its 3000 ms shows that it did so during the wait and not just at the
        // timeout.
        return MillisecondsSince(start) < 2000 ? 0 : 20;
    });
    ASSERT_TRUE(waiting.Await());
    // Lets the waiter fall asleep first; a state set before that would be found without any sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  const int fd = open(SharedObjectPath(name).c_str(), O_RDWR);
                  if (fd < 0) return 1;
                  const uint32_t set = 1;
                  // Writes the state word straight into the file, going round Set, so that the
                  // event becomes set while nobody is woken.
                  if (pwrite(fd, &set, sizeof set, Posix::SignalledOffset) != sizeof set) return 2;
                  return 0; // dies here, before the wake-up
              })),
              0);
    EXPECT_EQ(TesseraTest::WaitChild(waiter), 0);
    EXPECT_FALSE(event->IsSignalled()) << "the waiter consumed the auto-reset state";

    EXPECT_EQ(event->Wait(100), TWaitResult::wrTimeout);
    // An ordinary Set from another process must still work after the broken one, and must satisfy
    // exactly one wait.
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
        // The alarm's default action ends this child, which then shows up as 128 + SIGALRM. The
        // victim does not inherit the alarm, but it goes with its parent through the death signal
        // set in Spawn.
        alarm(10);
        auto event = TNamedEvent::Create(name, false);
        if (!event) return 1;
        // Two victims in turn, so that anything a dead waiter leaves behind has a chance to add
        // up.
        for (int killed = 0; killed < 2; ++killed) {
            // The victim is woken a few times, then killed while it waits again.
            TPipe woken;
            const pid_t victim = Spawn([&] {
                auto mine = TNamedEvent::Open(name);
                if (!mine) return 9;
                woken.Signal();
                for (;;) {
                    // The loop ends only by the kill or by a failed wait, whose code 8 is told
                    // apart from the kill below.
                    if (mine->Wait(Forever) != TWaitResult::wrSignalled) return 8;
                    woken.Signal();
                }
            });
            if (!woken.Await()) return 2;
            for (int round = 0; round < 3; ++round) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                // Auto-reset events do not count: two Sets without a wait between them would wake
                // the victim once. Each round therefore takes the victim's note before it sets the
                // event again.
                event->Set();
                if (!woken.Await()) return 3;
            }
            // Gives the victim time to be back asleep in Wait, which is the moment at which it has
            // to die.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            kill(victim, SIGKILL);
            if (TesseraTest::WaitChild(victim) != 128 + SIGKILL) return 4;
        }
        for (int round = 0; round < 3; ++round) {
            TPipe ready;
            // Starts as a failure, so only a result that the thread has really stored can pass.
            std::atomic<TWaitResult> outcome{TWaitResult::wrFailed};
            std::thread waiter([&] {
                ready.Signal();
                outcome = event->Wait(3000);
            });
            if (!ready.Await()) return 5;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // With both victims dead, this Set must neither block nor spend its wake-up on one of
            // them: the live waiter has to get it.
            event->Set();
            waiter.join();
            if (outcome != TWaitResult::wrSignalled) return 6;
        }
        return 0;
    }));
    EXPECT_EQ(result, 0) << (result == 128 + SIGALRM ? "blocked by the dead waiters" : "a wait or wake-up failed");
}

TEST(SharedMemory, BothProcessesSeeTheSameBytes) {
    // Not a whole number of 4096-byte pages, so the size checks below notice a size that was
    // rounded up to pages.
    constexpr size_t size = 70000;
    auto created = TSharedMemory::Create("Global\\ObjectsTest.Buffer", size);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->Size(), size);
    EXPECT_EQ(ShmMode("Global\\ObjectsTest.Buffer"), 0600u);
    std::vector<uint8_t> bytes(size);
    // A pattern in which neighbouring bytes differ: byte 1 is 7, byte 37 is 259 - 256 = 3. A
    // shifted or missing part therefore shows.
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(created->Write(0, bytes));

    EXPECT_EQ(TesseraTest::WaitChild(Spawn([&] {
                  auto reader = TSharedMemory::Open("Global\\ObjectsTest.Buffer", size, false);
                  if (!reader || reader->Size() != size) return 1;
                  std::vector<uint8_t> seen(size);
                  if (!reader->Read(0, seen) || seen != bytes) return 2;
                  if (reader->Write(0, std::span<const uint8_t>(bytes.data(), 1))) return 4; // opened read-only
                  auto writer = TSharedMemory::Open("Global\\ObjectsTest.Buffer", size, true);
                  if (!writer) return 3;
                  const uint8_t child[] = {'c', 'h', 'i', 'l', 'd'};
                  // Fills offsets 69995 to 69999, which are the last ones allowed.
                  return writer->Write(size - 5, child) ? 0 : 5;
              })),
              0);
    uint8_t tail[5];
    ASSERT_TRUE(created->Read(size - 5, tail));
    EXPECT_EQ(std::memcmp(tail, "child", 5), 0);
    uint8_t beyond[2];
    // Two bytes from offset 69999 would end at 70001, one past the end; such a read is refused as
    // a whole and not cut short.
    EXPECT_FALSE(created->Read(size - 1, beyond)) << "past the size asked for";
    EXPECT_FALSE(created->Write(size, std::span<const uint8_t>(beyond, 1)));

    EXPECT_EQ(TSharedMemory::Open("Global\\ObjectsTest.NoBuffer", 16, false), nullptr);
    EXPECT_EQ(TSharedMemory::Open("Global\\ObjectsTest.Buffer", size + 1, false), nullptr) << "larger than the object";
    // Create may ask for less than an existing buffer holds and gets that buffer, whereas Open
    // above fails when it asks for more.
    auto again = TSharedMemory::Create("Global\\ObjectsTest.Buffer", 16);
    ASSERT_NE(again, nullptr) << "an existing buffer is opened";
    // Byte 1 still has its value 1 * 7 from the pattern, so the buffer was not made anew or
    // cleared.
    EXPECT_EQ(ReadValue<uint8_t>(*again, 1), 7);
}

// An object that is not ours alone is never used: another user's, or one
// others may write.
TEST(SharedObjectTrust, ObjectsOfOtherUsersOrWritableByOthersAreRefused) {
    // Only root may give a file to another user, and the first case depends on that.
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
        // Made as 0600 and changed by fchmod further down, because open applies the umask: with
        // 022, a mode of 0620 would silently turn into 0600 and the case would test nothing.
        const int fd = open(SharedObjectPath(c.Name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        // Well above the 4096 bytes asked for below, so that the buffer calls cannot fail merely
        // for want of size.
        ASSERT_EQ(ftruncate(fd, 65536), 0);
        // A group of -1 leaves the group as it is; only the owner changes.
        if (fchown(fd, c.Owner, static_cast<gid_t>(-1)) != 0) {
            close(fd);
            GTEST_SKIP() << "uid 12345 cannot be given here (user namespace)";
        }
        ASSERT_EQ(fchmod(fd, c.Mode), 0);
        close(fd);
        // Root may open and write these files whatever their mode says, so the refusal has to come
        // from a look at owner and mode, not from the system.
        EXPECT_EQ(TNamedMutex::Create(c.Name), nullptr);
        EXPECT_EQ(TNamedEvent::Create(c.Name, true), nullptr);
        EXPECT_EQ(TNamedEvent::Open(c.Name), nullptr);
        EXPECT_EQ(TSharedMemory::Create(c.Name, 4096), nullptr);
        EXPECT_EQ(TSharedMemory::Open(c.Name, 4096, false), nullptr);
    }
}

// A creator holds the block's state lock while it makes the block: an opener
// waits for it, a bounded time. A creator that ended before it finished left
// no lock, and its block is made anew at once.
TEST(SharedObjectTrust, ACreatorAtWorkIsWaitedForABoundedTimeOneThatEndedIsMadeGood) {
    using namespace Varno::Common::DebugTools::Shared::Posix;
    // AtLeast and Below bound the time that Create may take, in milliseconds. The slow creator
    // lets go after 300 and Create then succeeds; the stuck one holds on for 5000, and Create must
    // give up between 900 and 3000, long before that.
    const struct {
        const char* Name;
        int HoldMilliseconds; // -1: the creator has ended
        bool Made;
        long long AtLeast, Below;
    } cases[] = {
        {"Global\\ObjectsTest.Unfinished", -1, true, 0, 500},
        {"Global\\ObjectsTest.Slow", 300, true, 250, 1000},
        {"Global\\ObjectsTest.Stuck", 5000, false, 900, 3000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Leaves the block as a creator would that got no further than giving the file its size.
        const int fd = open(SharedObjectPath(c.Name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, MutexBlockSize), 0); // a mutex's size, all zeros
        TPipe locked;
        pid_t creator = -1;
        if (c.HoldMilliseconds >= 0) {
            creator = Spawn([&] {
                const int own = open(SharedObjectPath(c.Name).c_str(), O_RDWR);
                // The lock is held by the child and goes when the child ends. The child never
                // fills in the block, so in the slow case Create has to make it itself once the
                // lock is free.
                if (own < 0 || !TryLockRange(own, TLockRange::State)) return 1;
                // Sent only with the lock in hand; otherwise Create could get there first and
                // would have nothing to wait for.
                locked.Signal();
                std::this_thread::sleep_for(std::chrono::milliseconds(c.HoldMilliseconds));
                return 0;
            });
            ASSERT_TRUE(locked.Await());
        }
        close(fd);
        const auto start = Clock::now();
        auto mutex = TNamedMutex::Create(c.Name);
        const long long elapsed = MillisecondsSince(start);
        EXPECT_EQ(mutex != nullptr, c.Made);
        // The clock starts after the child's note, so a little of the 300 ms may already have
        // passed; hence 250 as the bound.
        EXPECT_GE(elapsed, c.AtLeast);
        EXPECT_LT(elapsed, c.Below);
        if (mutex) {
            // The mutex made out of zeros must also work: it is free and can be taken at once.
            EXPECT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
            mutex->Release();
        }
        // Without a child, creator is -1, and kill with -1 would signal every process it may
        // reach. A creator that is still asleep is killed so that the test need not wait out its
        // 5000 ms; one that has already ended is only collected.
        if (creator > 0) {
            kill(creator, SIGKILL);
            TesseraTest::WaitChild(creator);
        }
    }
}

} // namespace
