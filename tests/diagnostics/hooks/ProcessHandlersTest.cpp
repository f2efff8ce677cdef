// The process-wide handlers, each in a child process: the terminate hook
// reports the exception that ends the process and then calls the handler it
// replaced; the fault handlers report faults of our own code and still let
// the signal do what it did before.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "HookTestSupport.h"
#include "diagnostics/startup/DebugToolsModule.h"
#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"

namespace {

using namespace Varno::Common;
using namespace Varno::Common::DebugTools;

// Runs each scenario in a child process through EXPECT_EXIT and judges it by how the child ended
// and what it wrote to standard error. Where a case needs a particular earlier handler, the child
// installs that first, then calls StartReportingToStandardError, which sets the message sink and
// starts the debug tools, and only then throws or faults. In another order the tools would not
// find that handler to chain to. Reported is the state shared between the sink and
// PreviousFaultHandler, which turns it into exit code 8 or 7.
volatile sig_atomic_t Reported = 0;

// Uses write instead of a stream because the children end through _exit or a signal, neither of
// which flushes stdio buffers, and because write may be called from a signal handler.
void WriteError(const std::string& text) {
    const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    static_cast<void>(written);
}

// In the child: every exception message goes to standard error, and a fault
// report is remembered.
void StartReportingToStandardError() {
    Reported = 0;
    SetDebugMessageSink([](int32_t kind, const std::u16string& title, const std::u16string& text) {
        if (kind != 2) return;
        const std::string body = Strings::Utf16ToUtf8(text);
        // A fault message reads like "Exception Exception with code 11 raised"; the terminate
        // texts expected here have no " raised", so they leave the flag at 0.
        if (body.find(" raised") != std::string::npos) Reported = 1;
        std::string line = "[";
        line += Strings::Utf16ToUtf8(title);
        line += "] ";
        // Keeps the first line of the message only. Without a line break find returns npos, and
        // append then takes the whole body.
        line.append(body, 0, body.find("\r\n"));
        line += "\n";
        WriteError(line);
    });
    StartDebugTools(true, 0, u"diagnostics_hooks_test");
}

// ---------------------------------------------------------------- terminate

[[noreturn]] void PreviousTerminate() {
    WriteError("previous terminate handler\n");
    _exit(5);
}

// An exception that tries to leave a noexcept function ends in std::terminate, so no catch block
// further up in the test framework can take it. The abort is reached only if thrower returns.
[[noreturn]] void EndWith(void (*thrower)()) noexcept {
    thrower();
    std::abort();
}

void ThrowOwn() { Raise(EArgumentError("the argument is out of range")); }
void ThrowForeign() { throw std::runtime_error("not ours"); }
void ThrowInt() { throw 42; }
void ThrowNothing() { std::terminate(); }

struct TTerminateCase {
    const char* Name;
    void (*Thrower)();
    // Pasted unescaped into a regular expression, so a new text must not contain characters that
    // are special there.
    const char* Text;
};

TEST(TerminateHookDeathTest, ReportsThenCallsThePreviousHandler) {
    const TTerminateCase cases[] = {
        {"own exception", &ThrowOwn, "Exception EArgumentError: the argument is out of range"},
        {"std::exception", &ThrowForeign, "Exception <Not an exception class>: std::runtime_error"},
        {"int", &ThrowInt, "Exception <Not an exception class>: int"},
        {"no exception", &ThrowNothing, "Exception <Empty exception object>"},
    };
    for (const TTerminateCase& test : cases) {
        SCOPED_TRACE(test.Name);
        // Matches the end of the bracketed title, the text and its line break, then whatever lies
        // between, then the previous handler's line. This proves the order: report first, chained
        // handler second.
        const std::string expected =
            std::string("\\(Unhandled exception handler\\)\\] ") + test.Text + "\n(.|\n)*previous terminate handler";
        EXPECT_EXIT(
            {
                std::set_terminate(&PreviousTerminate);
                StartReportingToStandardError();
                EndWith(test.Thrower);
            },
            ::testing::ExitedWithCode(5), expected);
    }
}

TEST(TerminateHookDeathTest, DefaultHandlerStillAborts) {
    EXPECT_EXIT(
        {
            StartReportingToStandardError();
            EndWith(&ThrowForeign);
        },
        ::testing::KilledBySignal(SIGABRT), "Unhandled exception handler(.|\n)*terminate called");
}

// ---------------------------------------------------------------- faults

// The handler before ours: tells by its exit code whether ours reported first.
void PreviousFaultHandler(int, siginfo_t*, void*) { _exit(Reported ? 8 : 7); }

void InstallPreviousHandler(int signal) {
    struct sigaction action {};
    action.sa_sigaction = &PreviousFaultHandler;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

int* volatile NullPointer = nullptr;
// Not null, but so low that reading it faults. The pointer itself is volatile, so the compiler
// cannot work out the result of strlen beforehand.
const char* volatile BadString = reinterpret_cast<const char*>(16);
volatile int Zero = 0;
volatile int Dividend = 7;

// The faults must reach the processor, not a sanitizer's check before it.
#define REAL_FAULT __attribute__((noinline, no_sanitize("address", "undefined")))

REAL_FAULT void WriteThroughNull() { *NullPointer = 1; }
REAL_FAULT void FaultInTheCLibrary() {
    volatile size_t length = std::strlen(BadString);
    static_cast<void>(length);
}
// A sent signal has the same number as a real fault but no faulting instruction behind it, so it
// must reach the earlier handler unreported.
void SendSegv() { raise(SIGSEGV); }
REAL_FAULT void DivideByZero() {
    volatile int quotient = Dividend / Zero;
    static_cast<void>(quotient);
}
REAL_FAULT void Trap() { __builtin_trap(); }

struct TFaultCase {
    const char* Name;
    int Signal;
    void (*Fault)();
    bool Reported;
};

TEST(FaultHandlerDeathTest, ReportsOnlyFaultsOfOwnCodeAndChains) {
    const TFaultCase cases[] = {
        {"null write in our code", SIGSEGV, &WriteThroughNull, true},
        {"fault inside the C library", SIGSEGV, &FaultInTheCLibrary, false},
        {"SIGSEGV sent, not raised by a fault", SIGSEGV, &SendSegv, false},
#if defined(__x86_64__)
        {"integer division by zero", SIGFPE, &DivideByZero, true},
        {"trap instruction", SIGILL, &Trap, true},
#endif
    };
    for (const TFaultCase& test : cases) {
        SCOPED_TRACE(test.Name);
        const std::string expected =
            test.Reported ? "Exception Exception with code " + std::to_string(test.Signal) + " raised" : "";
        // Exit code 0 would mean that the fault ended nothing; it matches neither 7 nor 8, so the
        // case fails.
        EXPECT_EXIT(
            {
                InstallPreviousHandler(test.Signal);
                StartReportingToStandardError();
                test.Fault();
                _exit(0);
            },
            ::testing::ExitedWithCode(test.Reported ? 8 : 7), expected);
    }
}

TEST(FaultHandlerDeathTest, DefaultActionStillEndsTheProcess) {
    EXPECT_EXIT(
        {
            signal(SIGSEGV, SIG_DFL);
            StartReportingToStandardError();
            WriteThroughNull();
            _exit(0);
        },
        ::testing::KilledBySignal(SIGSEGV),
        "\\[Raising exception from thread: [0-9]+\\] Exception Exception with code 11 raised");
}

// With SIG_IGN in place before the start, raise has to return and the child goes on to its own
// _exit: 9 when nothing was reported, 8 when the sink saw a fault message.
TEST(FaultHandlerDeathTest, IgnoredSentSignalStaysIgnored) {
    EXPECT_EXIT(
        {
            signal(SIGSEGV, SIG_IGN);
            StartReportingToStandardError();
            SendSegv();
            _exit(Reported ? 8 : 9);
        },
        ::testing::ExitedWithCode(9), "");
}

} // namespace
