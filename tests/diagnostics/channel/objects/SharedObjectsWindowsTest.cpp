// The named shared objects as Windows kernel objects, across threads and
// child processes (this executable started again with --objects-child), and
// the one-ACE DACL that keeps them to the current user.
#include "diagnostics/channel/SharedObjects.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Varno::Common::DebugTools::Shared;
using Clock = std::chrono::steady_clock;

// Goes through a byte view because TSharedMemory copies spans of bytes. Together with WriteCounter
// this is a plain read and write, not an atomic add, so a caller that adds to the counter has to
// hold the mutex across both calls.
LONG ReadCounter(TSharedMemory& memory) {
    LONG value = 0;
    memory.Read(0, std::span<uint8_t>(reinterpret_cast<uint8_t*>(&value), sizeof value));
    return value;
}

void WriteCounter(TSharedMemory& memory, LONG value) {
    memory.Write(0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(&value), sizeof value));
}

// Names of this run only, so that parallel or repeated runs do not meet.
std::string Unique(const char* what) {
    // The process id is that of the caller, so a child calling this would get another name. The
    // children therefore receive the finished name on their command line.
    return std::string("Local\\ObjectsTest.") + what + "." + std::to_string(GetCurrentProcessId());
}

// Widens char by char, which is right for ASCII text such as the names and roles used here.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A child process running one role of ChildMain below.
class TChild {
public:
    // Role and name go unquoted into the command line, so neither may contain a space: main
    // expects exactly four arguments. The command is a mutable string because CreateProcessW may
    // write into that buffer. No handles are inherited, so the child has to reach the shared
    // objects by name.
    TChild(const std::string& role, const std::string& name) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --objects-child " + Wide(role) + L" " + Wide(name);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        FStarted =
            CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &FProcess);
        if (FStarted) CloseHandle(FProcess.hThread);
    }
    // Ends a child that is still running, such as a hold-mutex child sleeping forever after a
    // failed ASSERT has left the test early.
    ~TChild() {
        if (!FStarted) return;
        TerminateProcess(FProcess.hProcess, 99);
        CloseHandle(FProcess.hProcess);
    }
    bool Started() const { return FStarted; }
    DWORD Join(DWORD milliseconds = 10000) {
        // 0xFFFF lies outside the codes ChildMain returns. It also covers a child that never
        // started, since waiting on its null handle fails, so a test that compares Join's result
        // need not check Started first.
        if (WaitForSingleObject(FProcess.hProcess, milliseconds) != WAIT_OBJECT_0) return 0xFFFF;
        DWORD code = 0;
        GetExitCodeProcess(FProcess.hProcess, &code);
        return code;
    }
    void Kill() {
        TerminateProcess(FProcess.hProcess, 9);
        // TerminateProcess just requests the end. Waiting for the process makes sure its threads
        // are gone, and with them their hold on a mutex, before the caller goes on.
        WaitForSingleObject(FProcess.hProcess, 10000);
    }

private:
    PROCESS_INFORMATION FProcess{};
    bool FStarted = false;
};

// The roles a child process plays; the exit code is the result.
int ChildMain(const std::string& role, const std::string& name) {
    if (role == "hold-mutex") { // take the mutex, say so, then wait to be killed
        auto mutex = TNamedMutex::Create(name);
        auto held = TNamedEvent::Create(name + ".Held", true);
        if (!mutex || !held || mutex->Wait(0) != TWaitResult::wrSignalled) return 1;
        // Set after the mutex is taken, so a parent that has waited for this event knows that the
        // mutex is owned. The sleep that follows keeps it owned until the process is killed.
        held->Set();
        Sleep(INFINITE);
        return 0;
    }
    if (role == "try-mutex") {
        auto mutex = TNamedMutex::Create(name);
        if (!mutex) return 1;
        const TWaitResult result = mutex->Wait(0);
        if (result == TWaitResult::wrSignalled) mutex->Release();
        // The offset keeps the wait result apart from exit code 1, which means that the mutex
        // could not be created.
        return 10 + static_cast<int>(result);
    }
    if (role == "count") { // add 1 to a shared counter 500 times under the mutex
        auto mutex = TNamedMutex::Create(name);
        auto memory = TSharedMemory::Open(name + ".Counter", 8, true);
        if (!mutex || !memory) return 1;
        for (int i = 0; i < 500; ++i) {
            if (mutex->Wait(INFINITE) != TWaitResult::wrSignalled) return 2;
            const LONG seen = ReadCounter(*memory);
            // Gives up the time slice between read and write in 16 of the 500 rounds (i = 0, 32,
            // ... 480). If the mutex failed to exclude, another child could add in this gap and
            // its update would be overwritten.
            if (i % 32 == 0) Sleep(0);
            WriteCounter(*memory, seen + 1);
            mutex->Release();
        }
        return 0;
    }
    if (role == "set-event") {
        auto event = TNamedEvent::Open(name);
        if (!event) return 1;
        // Gives the parent time to enter its wait, so that the event tends to wake a real waiter
        // and not one that finds it already set.
        Sleep(100);
        event->Set();
        return 0;
    }
    if (role == "read-write-memory") { // check the parent's bytes, answer behind them
        auto reader = TSharedMemory::Open(name, 70000, false);
        auto writer = TSharedMemory::Open(name, 70000, true);
        if (!reader || !writer) return 1;
        // Covers all but the last 5 bytes: offsets 0 to 69994 hold the parent's pattern, and the
        // answer goes to 69995.
        std::vector<uint8_t> seen(70000 - 5);
        if (!reader->Read(0, seen)) return 2;
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i] != static_cast<uint8_t>(i * 7)) return 2;
        const uint8_t child[] = {'c', 'h', 'i', 'l', 'd'};
        if (reader->Write(0, child)) return 3; // opened read-only
        return writer->Write(70000 - 5, child) ? 0 : 4;
    }
    return 100;
}

// Three children add 500 each, so a counter below 1500 means lost updates. The memory must exist
// before the children start because they open it and do not create it. The last read needs no
// mutex, as every child has been joined by then.
TEST(WindowsSharedMutex, ExcludesAcrossProcesses) {
    const std::string name = Unique("Exclusion");
    auto mutex = TNamedMutex::Create(name);
    auto memory = TSharedMemory::Create(name + ".Counter", 8);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(memory, nullptr);
    std::vector<std::unique_ptr<TChild>> children;
    // All three are started before the first is joined, so that they compete for the mutex.
    for (int i = 0; i < 3; ++i) children.push_back(std::make_unique<TChild>("count", name));
    for (auto& child : children) {
        ASSERT_TRUE(child->Started());
        EXPECT_EQ(child->Join(30000), 0u);
    }
    EXPECT_EQ(ReadCounter(*memory), 1500);
}

// Covers two ways of losing an owner: a killed process and a thread that ends without releasing.
// In both cases the next waiter gets wrAbandoned, which still makes it the owner and obliges it to
// release.
TEST(WindowsSharedMutex, KilledOwnerAndEndedThreadLeaveItAbandoned) {
    const std::string name = Unique("Abandoned");
    auto mutex = TNamedMutex::Create(name);
    auto held = TNamedEvent::Create(name + ".Held", true);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(held, nullptr);
    TChild owner("hold-mutex", name);
    ASSERT_TRUE(owner.Started());
    ASSERT_EQ(held->Wait(10000), TWaitResult::wrSignalled);
    EXPECT_EQ(mutex->Wait(0), TWaitResult::wrTimeout);
    const auto start = Clock::now();
    EXPECT_EQ(mutex->Wait(200), TWaitResult::wrTimeout);
    // Asks for 150 of the 200 ms, leaving room for the coarseness of the system timer.
    EXPECT_GE(MillisecondsSince(start), 150);
    owner.Kill();

    EXPECT_EQ(mutex->Wait(1000), TWaitResult::wrAbandoned);
    // Polls from another process: a timeout there proves that the abandoned wait above really
    // passed ownership to this thread.
    TChild whileOwned("try-mutex", name);
    EXPECT_EQ(whileOwned.Join(), 10u + static_cast<int>(TWaitResult::wrTimeout)) << "the waiter owns it now";
    mutex->Release();
    TChild afterRelease("try-mutex", name);
    EXPECT_EQ(afterRelease.Join(), 10u + static_cast<int>(TWaitResult::wrSignalled));

    // A second object on the same name, hence the same kernel mutex. The thread takes it through
    // this one and the main thread sees the abandonment through the other.
    auto heldByThread = TNamedMutex::Create(name);
    ASSERT_NE(heldByThread, nullptr);
    std::thread([&] { EXPECT_EQ(heldByThread->Wait(0), TWaitResult::wrSignalled); }).join();
    EXPECT_EQ(mutex->Wait(1000), TWaitResult::wrAbandoned);
    mutex->Release();
}

// A thread may take its mutex repeatedly and must release it as often. The two waits make two
// holds, and the single release after the thread leaves one, so the child times out. Had the other
// thread's Release counted, none would be left and the child would get the mutex.
TEST(WindowsSharedMutex, OwnershipBelongsToTheThreadAndDestroyingReleases) {
    const std::string name = Unique("Ownership");
    auto mutex = TNamedMutex::Create(name);
    ASSERT_NE(mutex, nullptr);
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    std::thread([&] {
        EXPECT_EQ(mutex->Wait(0), TWaitResult::wrTimeout);
        mutex->Release(); // not its own: nothing happens
    }).join();
    mutex->Release();
    TChild stillHeld("try-mutex", name);
    EXPECT_EQ(stillHeld.Join(), 10u + static_cast<int>(TWaitResult::wrTimeout));
    ASSERT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    auto keep = TNamedMutex::Create(name); // keeps the kernel object alive
    // This thread has two holds again and lives on, so merely closing the handle would leave the
    // mutex owned and the child would time out. The child's wrSignalled shows that destruction
    // gave back both holds, and did so without abandoning the mutex.
    mutex.reset();
    TChild free("try-mutex", name);
    EXPECT_EQ(free.Join(), 10u + static_cast<int>(TWaitResult::wrSignalled));
}

// The parameter is the kind of event: true for manual reset, false for auto reset.
class WindowsSharedEventReset : public testing::TestWithParam<bool> {};

TEST_P(WindowsSharedEventReset, StateFollowsSetWaitAndReset) {
    const bool manual = GetParam();
    auto event = TNamedEvent::Create(Unique(manual ? "Manual" : "Auto"), manual);
    ASSERT_NE(event, nullptr);
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_EQ(event->Wait(0), TWaitResult::wrTimeout);
    event->Set();
    EXPECT_TRUE(event->IsSignalled());
    EXPECT_TRUE(event->IsSignalled()) << "looking does not clear it";
    EXPECT_EQ(event->Wait(0), TWaitResult::wrSignalled);
    // The successful wait just before consumed the signal of an auto-reset event, while a manual
    // one stays set until Reset. The next wait therefore succeeds for manual and times out for
    // auto.
    EXPECT_EQ(event->IsSignalled(), manual);
    EXPECT_EQ(event->Wait(0), manual ? TWaitResult::wrSignalled : TWaitResult::wrTimeout);
    event->Set();
    event->Reset();
    EXPECT_FALSE(event->IsSignalled());
    EXPECT_EQ(event->Wait(50), TWaitResult::wrTimeout);
}

// The event is created before the child starts, because the child opens it by name. A Set that
// comes before the wait is not lost: either kind stays signalled until a wait or a reset.
TEST_P(WindowsSharedEventReset, SetInAnotherProcessWakesAWaiter) {
    const bool manual = GetParam();
    const std::string name = Unique(manual ? "WakeManual" : "WakeAuto");
    auto event = TNamedEvent::Create(name, manual);
    ASSERT_NE(event, nullptr);
    TChild setter("set-event", name);
    ASSERT_TRUE(setter.Started());
    const auto start = Clock::now();
    EXPECT_EQ(event->Wait(5000), TWaitResult::wrSignalled);
    // The child sets the event after about 100 ms, so staying under 4000 shows that the wait ended
    // by the signal and not near its 5000 ms limit.
    EXPECT_LT(MillisecondsSince(start), 4000);
    EXPECT_EQ(setter.Join(), 0u);
    EXPECT_EQ(event->IsSignalled(), manual);
}

INSTANTIATE_TEST_SUITE_P(ManualAndAuto, WindowsSharedEventReset, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Manual" : "Auto"; });

TEST(WindowsSharedEvent, OpenFindsOnlyExistingEvents) {
    EXPECT_EQ(TNamedEvent::Open(Unique("Absent")), nullptr);
    auto mutex = TNamedMutex::Create(Unique("AMutex"));
    ASSERT_NE(mutex, nullptr);
    // Mutexes and events share one namespace in the kernel, so the name is found but has the wrong
    // type and the open fails.
    EXPECT_EQ(TNamedEvent::Open(Unique("AMutex")), nullptr) << "a mutex is no event";
    auto event = TNamedEvent::Create(Unique("Present"), false);
    auto opened = TNamedEvent::Open(Unique("Present"));
    ASSERT_NE(opened, nullptr);
    opened->Set();
    EXPECT_TRUE(event->IsSignalled());
    // Auto reset stays the kind of the existing event.
    auto again = TNamedEvent::Create(Unique("Present"), true);
    ASSERT_NE(again, nullptr);
    // The signal came from the Set on the opened object. This wait consumes it although manual
    // reset was asked for, which is why the first object then reads as not signalled.
    EXPECT_EQ(again->Wait(0), TWaitResult::wrSignalled);
    EXPECT_FALSE(event->IsSignalled());
}

// The parent fills the buffer with i * 7 cut to a byte, for example 259 becomes 3 at i = 37. The
// child checks that pattern, then overwrites the last 5 bytes with its answer, which the parent
// reads back.
TEST(WindowsSharedMemory, BothProcessesSeeTheSameBytes) {
    const std::string name = Unique("Buffer");
    auto created = TSharedMemory::Create(name, 70000);
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(created->Size(), 70000u);
    std::vector<uint8_t> bytes(70000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7);
    ASSERT_TRUE(created->Write(0, bytes));
    TChild child("read-write-memory", name);
    EXPECT_EQ(child.Join(), 0u);
    uint8_t tail[5];
    ASSERT_TRUE(created->Read(70000 - 5, tail));
    EXPECT_EQ(std::memcmp(tail, "child", 5), 0);
    // Offset 69996 plus 5 bytes ends at 70001, one past the size. The mapping itself reaches to
    // the end of its last page, so it is the size asked for that sets the limit.
    EXPECT_FALSE(created->Read(70000 - 4, tail)) << "past the size asked for";
    EXPECT_EQ(TSharedMemory::Open(Unique("NoBuffer"), 16, false), nullptr);
    EXPECT_EQ(TSharedMemory::Open(name, 1 << 20, false), nullptr) << "larger than the mapping";
}

// The token's user SID.
std::vector<BYTE> CurrentUser() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    DWORD needed = 0;
    // This call is expected to fail and just reports the size needed. The SID lies in the same
    // buffer behind TOKEN_USER, which points to it, so the vector must outlive any use of that
    // pointer.
    GetTokenInformation(token, TokenUser, nullptr, 0, &needed);
    std::vector<BYTE> user(needed);
    GetTokenInformation(token, TokenUser, user.data(), needed, &needed);
    CloseHandle(token);
    return user;
}

// The DACL holds exactly one ACE, an allow for the current user.
void ExpectCurrentUserOnly(HANDLE handle) {
    // Takes over the handle, which must have been opened with READ_CONTROL for the DACL to be
    // readable.
    ASSERT_NE(handle, nullptr) << GetLastError();
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_EQ(GetSecurityInfo(handle, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                              &descriptor),
              static_cast<DWORD>(ERROR_SUCCESS));
    // A null DACL would grant everyone full access, unlike an empty one, which grants nothing.
    ASSERT_NE(dacl, nullptr);
    EXPECT_EQ(dacl->AceCount, 1);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, 0, &ace));
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    std::vector<BYTE> user = CurrentUser();
    // SidStart is the first part of a SID stored inside the ACE, so its address serves as the SID
    // pointer. The ACE lies within the descriptor, which is therefore freed after this comparison.
    EXPECT_TRUE(EqualSid(&allowed->SidStart, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid));
    LocalFree(descriptor);
    CloseHandle(handle);
}

// The three objects stay alive while their names are opened again through the plain Windows calls.
// A fatal failure in the helper returns from the helper alone, so the remaining kinds are still
// checked.
TEST(WindowsSharedObjects, EachDaclGrantsTheCurrentUserAlone) {
    auto mutex = TNamedMutex::Create(Unique("DaclMutex"));
    auto event = TNamedEvent::Create(Unique("DaclEvent"), true);
    auto memory = TSharedMemory::Create(Unique("DaclBuffer"), 4096);
    ASSERT_TRUE(mutex && event && memory);
    ExpectCurrentUserOnly(OpenMutexW(READ_CONTROL, FALSE, Wide(Unique("DaclMutex")).c_str()));
    ExpectCurrentUserOnly(OpenEventW(READ_CONTROL, FALSE, Wide(Unique("DaclEvent")).c_str()));
    ExpectCurrentUserOnly(OpenFileMappingW(READ_CONTROL, FALSE, Wide(Unique("DaclBuffer")).c_str()));
}

TEST(WindowsSharedObjects, GlobalNamesOfTheViewerChannelWork) {
    // The channel's names live in the Global namespace; a run-unique suffix
    // keeps this clear of a real viewer.
    auto global = [](const char* base) {
        std::string name(base);
        name += '.';
        name += std::to_string(GetCurrentProcessId());
        return name;
    };
    auto mutex = TNamedMutex::Create(global("Global\\DebugInfoViewerMutex.Exclusive"));
    auto event = TNamedEvent::Create(global("Global\\DebugInfoViewerEvent.Alive"), true);
    ASSERT_NE(mutex, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(mutex->Wait(0), TWaitResult::wrSignalled);
    mutex->Release();
    event->Set();
    // Opened by its global name, this second object must see the signal set through the first.
    auto opened = TNamedEvent::Open(global("Global\\DebugInfoViewerEvent.Alive"));
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->IsSignalled());
}

} // namespace

// The child role is handled before GoogleTest starts, so a child runs no tests and ChildMain's
// result becomes the exit code that TChild::Join reads.
int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--objects-child") return ChildMain(argv[2], argv[3]);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
