#include "diagnostics/hooks/ExceptionHooks.h"

#include <atomic>
#include <cstdlib>
#include <string>
#include <typeinfo>

#include "diagnostics/DebugMessage.h"
#include "diagnostics/channel/DebugChannel.h"
#include "diagnostics/hooks/HookState.h"
#include "diagnostics/report/ProcessReport.h"
#include "diagnostics/stack/ExceptionText.h"
#include "diagnostics/stack/StackCapture.h"
#include "foundation/core/Exception.h"
#include "foundation/core/RuntimeHooks.h"
#include "foundation/core/TypeName.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::DebugTools {

namespace {

constexpr int32_t ExceptionMessageKind = 2;

// The raise codes of the run-time; 0x0EEDFADE and 0x0EEDFAE4 carry the
// raised object and are reported with it.
constexpr uint32_t cRaiseObject = 0x0EEDFADE;
constexpr uint32_t cRaiseObjectAgain = 0x0EEDFAE4;

struct TCodeName {
    uint32_t Code;
    const char* Name;
};
constexpr TCodeName CodeNames[] = {
    {0x0EEDFADF, "cOrvoReRaise"},   {0x0EEDFAE0, "cOrvoExcept"},      {0x0EEDFAE2, "cOrvoTerminate"},
    {0x0EEDFAE3, "cOrvoUnhandled"}, {0x0EEDFAE5, "cOrvoExitFinally"}, {0xE36C6700, "cCppException"},
};

constexpr const char* HandlerNames[] = {"Get exception handler", "Raise exception handler",
                                        "Unhandled exception handler"};

std::atomic<bool> HooksInstalled{false};
std::atomic<bool> ModuleIsLibrary{false};
std::atomic<bool> ReportsOn{false};
std::atomic<Runtime::TRaiseExceptionProc> SavedRaise{nullptr};
std::atomic<bool> TerminateInstalled{false};
std::atomic<std::terminate_handler> SavedTerminate{nullptr};

// Depth of the reports this thread is inside. The signal handlers read it, so
// it must be reachable without the lazy TLS allocation of a loaded library.
#if defined(__ELF__)
[[gnu::tls_model("initial-exec")]]
#endif
constinit thread_local int ReportDepth = 0;

std::string CodeText(uint32_t code) {
    for (const TCodeName& entry : CodeNames)
        if (entry.Code == code) return entry.Name;
    return "Exception with code " + std::to_string(static_cast<int32_t>(code));
}

std::string ThreadText() { return std::to_string(CurrentThreadIdentifier()); }

void Send(const std::string& title, const std::string& text) {
    SendDebugMessage(ExceptionMessageKind, Strings::Utf8ToUtf16Lenient(title), Strings::Utf8ToUtf16Lenient(text));
}

void ReportRaise(uint32_t code, uint32_t argCount, const uint64_t* args) noexcept {
    try {
        const bool carriesObject =
            (code == cRaiseObject || code == cRaiseObjectAgain) && args != nullptr && argCount >= 2 && args[1] != 0;
        if (carriesObject) {
            const Exception& object = *reinterpret_cast<const Exception*>(static_cast<uintptr_t>(args[1]));
            const std::string report = BuildProcessReport(&object, nullptr);
            // A library leaves its entry point with this one; it is no failure.
            if (ModuleIsLibrary.load(std::memory_order_relaxed) && object.ClassName() == "_TExitDllException") return;
            Send("Raising exception from thread " + ThreadText(), GetExceptionText(object) + "\r\n" + report);
        } else {
            Send("Raising exception from thread: " + ThreadText(), "Exception " + CodeText(code) + " raised");
        }
    } catch (...) {
        // The raise goes on unreported.
    }
}

void ReportUnhandled() noexcept {
    try {
        const std::exception_ptr current = std::current_exception();
        if (!current) {
            UnhandledExceptionHook(nullptr, nullptr, nullptr);
            return;
        }
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            UnhandledExceptionHook(&exception, nullptr, nullptr);
        } catch (...) {
            const std::string name = CaughtTypeName();
            UnhandledExceptionHook(nullptr, name.c_str(), nullptr);
        }
    } catch (...) {}
}

// The unhandled-exception point of C++: the terminate handler. It reports the
// exception being handled, then ends the process the way the handler before
// it would have.
[[noreturn]] void TerminateHook() noexcept {
    ReportUnhandled();
    const std::terminate_handler previous = SavedTerminate.load();
    if (previous != nullptr) previous();
    std::abort();
}

void PutHooksBack() {
    if (!HooksInstalled.load()) return;
    if (Runtime::RaiseExceptionProc.load() != &RaiseExceptionHook)
        Runtime::RaiseExceptionProc.store(&RaiseExceptionHook);
    if (Runtime::GetStackInfoProc.load() != &GetStackInfo ||
        Runtime::GetStackInfoStringProc.load() != &GetStackInfoString ||
        Runtime::CleanUpStackInfoProc.load() != &CleanUpStackInfo)
        InstallStackInfoProcedures();
    if (TerminateInstalled.load() && std::get_terminate() != &TerminateHook) std::set_terminate(&TerminateHook);
}

} // namespace

namespace Hooks {

bool InsideReport() noexcept { return ReportDepth != 0; }

TReportScope::TReportScope() noexcept : FEntered(ReportDepth == 0) {
    ++ReportDepth;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

TReportScope::~TReportScope() {
    std::atomic_signal_fence(std::memory_order_seq_cst);
    --ReportDepth;
}

bool ReportsEnabled() noexcept { return ReportsOn.load() && DebugChannelStarted(); }

void ReportSystemException(int32_t code, uint64_t address) noexcept {
    try {
        const std::string report = BuildProcessReport(nullptr, &address);
        Send("Raising exception from thread: " + ThreadText(),
             "Exception Exception with code " + std::to_string(code) + " raised\r\n" + report);
    } catch (...) {}
}

} // namespace Hooks

void RaiseExceptionHook(uint32_t code, uint32_t flags, uint32_t argCount, const uint64_t* args) {
    if (Hooks::ReportsEnabled()) {
        const Hooks::TReportScope scope;
        if (scope.Entered()) ReportRaise(code, argCount, args);
    }
    // Reported before the raise happens; the procedure we replaced does it.
    if (const Runtime::TRaiseExceptionProc saved = SavedRaise.load()) saved(code, flags, argCount, args);
}

void UnhandledExceptionHook(const std::exception* object, const char* notExceptionClassName, const uint64_t* address) {
    // The procedure this replaces is the terminate handler, which the
    // terminate hook calls once this returns.
    ReportException(object, notExceptionClassName, address, 2);
}

void ReportException(const std::exception* object, const char* notExceptionClassName, const uint64_t* address,
                     int handlerIndex) {
    if (!Hooks::ReportsEnabled()) return;
    const Hooks::TReportScope scope;
    if (!scope.Entered()) return;
    try {
        // "The exception base class" is Varno::Common::Exception: its texts
        // carry the inner chain and the stack record. Any other std::exception
        // is reported by class name only, like a value that is no exception.
        const Exception* reported =
            object != nullptr && notExceptionClassName == nullptr ? dynamic_cast<const Exception*>(object) : nullptr;
        std::string text;
        if (reported != nullptr)
            text = GetExceptionText(*reported);
        else if (notExceptionClassName != nullptr)
            text = std::string("Exception <Not an exception class>: ") + notExceptionClassName;
        else if (object != nullptr)
            text = "Exception <Not an exception class>: " + ExceptionClassName(*object);
        else
            text = "Exception <Empty exception object>";
        const std::string report = BuildProcessReport(reported, address);
        const char* handler = handlerIndex >= 0 && handlerIndex < 3 ? HandlerNames[handlerIndex] : "";
        Send("Raising exception from thread: " + ThreadText() + " (" + handler + ")", text + "\r\n" + report);
    } catch (...) {}
}

void InstallExceptionHooks(bool moduleIsLibrary) {
    ModuleIsLibrary.store(moduleIsLibrary);
    const Runtime::TRaiseExceptionProc current = Runtime::RaiseExceptionProc.load();
    if (current != &RaiseExceptionHook) {
        SavedRaise.store(current);
        Runtime::RaiseExceptionProc.store(&RaiseExceptionHook);
    }
    InstallStackInfoProcedures();
    const std::terminate_handler previous = std::set_terminate(&TerminateHook);
    if (previous != &TerminateHook) SavedTerminate.store(previous);
    TerminateInstalled.store(true);
    HooksInstalled.store(true);
}

void ReinstallExceptionHooks() {
    try {
        PutHooksBack();
    } catch (...) {}
}

// Writing a hook that is in place already changes nothing, so putting back
// the replaced ones is the same as writing all of them.
void DllNotifyHook(uint32_t /*reason*/, void* /*reserved*/) { ReinstallExceptionHooks(); }

void EnableExceptionReports(bool enabled) noexcept { ReportsOn.store(enabled); }

void InstallProcessExceptionHandlers(uint64_t moduleHandle) { Hooks::InstallSystemExceptionHandlers(moduleHandle); }

void RemoveProcessExceptionHandlers() {
    Hooks::RemoveSystemExceptionHandlers();
    if (TerminateInstalled.exchange(false) && std::get_terminate() == &TerminateHook) {
        if (const std::terminate_handler previous = SavedTerminate.load()) std::set_terminate(previous);
    }
}

} // namespace Varno::Common::DebugTools
