// The vectored exception handler: an access violation in this module's code
// is reported and passed on; one inside a system DLL is only passed on. Each
// fault runs on a thread of its own, which a last vectored handler ends once
// ours has seen the fault.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "HookTestSupport.h"
#include "diagnostics/startup/DebugToolsModule.h"

namespace {

using namespace Varno::Common::DebugTools;
using namespace HookTests;

DWORD FaultingThread = 0;
volatile LONG FaultsPassedOn = 0;

[[noreturn]] void LeaveFaultingThread() { ExitThread(1); }

LONG CALLBACK EndFaultingThread(EXCEPTION_POINTERS* pointers) {
    if (GetCurrentThreadId() != FaultingThread ||
        pointers->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return EXCEPTION_CONTINUE_SEARCH;
    InterlockedIncrement(&FaultsPassedOn);
    CONTEXT& context = *pointers->ContextRecord;
    context.Rsp = ((context.Rsp - 1024) & ~DWORD64(15)) - 8; // as after a call
    context.Rip = reinterpret_cast<DWORD64>(&LeaveFaultingThread);
    return EXCEPTION_CONTINUE_EXECUTION;
}

int* volatile NullPointer = nullptr;
const char* volatile BadString = reinterpret_cast<const char*>(16);

__attribute__((noinline)) void WriteThroughNull() { *NullPointer = 1; }
__attribute__((noinline)) void FaultInTheCLibrary() {
    volatile size_t length = std::strlen(BadString);
    static_cast<void>(length);
}

DWORD WINAPI RunFault(void* fault) {
    reinterpret_cast<void (*)()>(fault)();
    return 0;
}

// The thread id of the fault, after it ran to its end.
DWORD RunOnThread(void (*fault)()) {
    FaultingThread = 0;
    HANDLE thread = CreateThread(nullptr, 0, &RunFault, reinterpret_cast<void*>(fault), CREATE_SUSPENDED, nullptr);
    EXPECT_NE(thread, nullptr);
    if (thread == nullptr) return 0;
    const DWORD id = GetThreadId(thread);
    FaultingThread = id;
    ResumeThread(thread);
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    return id;
}

class VectoredHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartDebugTools(true, reinterpret_cast<uint64_t>(GetModuleHandleW(nullptr)), u"diagnostics_hooks_test.exe");
        FLast = AddVectoredExceptionHandler(0, &EndFaultingThread);
        FTap.Clear();
        FaultsPassedOn = 0;
    }
    void TearDown() override {
        RemoveVectoredExceptionHandler(FLast);
        if (!FStopped) StopDebugTools();
    }
    // Once only: a second shutdown would count against the next start-up.
    void Stop() {
        StopDebugTools();
        FStopped = true;
    }

    void* FLast = nullptr;
    bool FStopped = false;
    TMessageTap FTap;
};

TEST_F(VectoredHandlerTest, AccessViolationInOwnCodeIsReportedAndPassedOn) {
    const DWORD thread = RunOnThread(&WriteThroughNull);
    EXPECT_EQ(FaultsPassedOn, 1);
    const std::vector<TMessage> messages = FTap.Exceptions();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Title, "Raising exception from thread: " + std::to_string(thread));
    EXPECT_TRUE(StartsWith(messages[0].Text, "Exception Exception with code -1073741819 raised\r\nException address: "))
        << messages[0].Text.substr(0, 200);
    EXPECT_NE(messages[0].Text.find("\r\nCPU count: "), std::string::npos);
}

TEST_F(VectoredHandlerTest, AccessViolationInASystemLibraryIsOnlyPassedOn) {
    RunOnThread(&FaultInTheCLibrary);
    EXPECT_EQ(FaultsPassedOn, 1);
    EXPECT_TRUE(FTap.Exceptions().empty());
}

TEST_F(VectoredHandlerTest, AfterShutdownFaultsAreOnlyPassedOn) {
    Stop();
    RunOnThread(&WriteThroughNull);
    EXPECT_EQ(FaultsPassedOn, 1);
    EXPECT_TRUE(FTap.Exceptions().empty());
}

} // namespace
