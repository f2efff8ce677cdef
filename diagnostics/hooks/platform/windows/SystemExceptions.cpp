// Operating-system exceptions raised by this module's own code (an access
// violation, a division by zero, ...) are reported by a first vectored
// exception handler, like a raise with the exception code, and always passed
// on to the handlers after it: the handler never handles anything itself.

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "diagnostics/channel/DebugChannel.h"
#include "diagnostics/hooks/HookState.h"

namespace Varno::Common::DebugTools::Hooks {

namespace {

std::atomic<void*> Handler{nullptr};
std::atomic<uint64_t> Module{0};

// Codes that are no failure of the code that raised them: C++ exceptions
// (gcc's throw, unwind and forced unwind, and Visual C++'s), which the raise
// hook reports already, and the debugger's traffic.
bool PassedWithoutReport(DWORD code) noexcept {
    if ((code & 0x00FFFFFFu) == 0x00474343u && (code >> 24) >= 0x20u && (code >> 24) <= 0x22u) return true;
    switch (code) {
    case 0xE06D7363u:          // Visual C++ throw
    case 0x40010006u:          // DBG_PRINTEXCEPTION_C (OutputDebugStringA)
    case 0x4001000Au:          // DBG_PRINTEXCEPTION_WIDE_C (OutputDebugStringW)
    case 0x406D1388u:          // thread naming for a debugger
    case EXCEPTION_BREAKPOINT: // debugger break-ins and single steps
    case EXCEPTION_SINGLE_STEP: return true;
    default: return false;
    }
}

bool InThisModule(const void* address) noexcept {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(address, &region, sizeof(region)) == 0) return false;
    return region.AllocationBase != nullptr &&
           reinterpret_cast<uint64_t>(region.AllocationBase) == Module.load(std::memory_order_relaxed);
}

LONG CALLBACK VectoredHandler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers != nullptr ? pointers->ExceptionRecord : nullptr;
    if (record == nullptr || PassedWithoutReport(record->ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
    if (!InThisModule(record->ExceptionAddress) || InsideReport() || InsideDebugChannel() || !ReportsEnabled())
        return EXCEPTION_CONTINUE_SEARCH;
    const TReportScope scope;
    if (scope.Entered())
        ReportSystemException(static_cast<int32_t>(record->ExceptionCode),
                              reinterpret_cast<uint64_t>(record->ExceptionAddress));
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void InstallSystemExceptionHandlers(uint64_t moduleHandle) {
    Module.store(moduleHandle);
    if (Handler.load() != nullptr) return;
    Handler.store(AddVectoredExceptionHandler(1, &VectoredHandler));
}

void RemoveSystemExceptionHandlers() noexcept {
    if (void* handler = Handler.exchange(nullptr)) RemoveVectoredExceptionHandler(handler);
}

} // namespace Varno::Common::DebugTools::Hooks
