/*
 * Runs the installed hooks just before a throw: capture first, so that the record is already
 * attached when the raise procedure is told. Exceptions thrown by a hook are swallowed, and the
 * raise continues.
 */
#include "foundation/core/Raise.h"

#include <memory>

#include "foundation/core/RuntimeHooks.h"

namespace Varno::Common::Detail {

void PrepareRaise(Exception& exception, uint64_t address) noexcept {
    const Runtime::TGetStackInfoProc capture = Runtime::GetStackInfoProc.load(std::memory_order_acquire);
    // Each hook is loaded once, so its null test and its call use the same pointer even if another
    // thread replaces it.
    const Runtime::TRaiseExceptionProc notify = Runtime::RaiseExceptionProc.load(std::memory_order_acquire);
    if (capture == nullptr && notify == nullptr) return;

    TExceptionRecord record;
    record.Code = cDelphiException;
    record.Address = address;
    record.ParameterCount = 2;
    record.Information[0] = address;
    // This is the object handed to Raise, not the copy that the throw creates.
    record.Information[1] =
        static_cast<uint64_t>(reinterpret_cast<uintptr_t>(static_cast<const Exception*>(&exception)));

    // A raise goes on without its record rather than fail on the diagnostics' account.
    if (capture != nullptr && exception.StackInfo() == nullptr) {
        try {
            exception.AttachStackInfo(capture(&record));
        } catch (...) {}
    }
    if (notify != nullptr) {
        try {
            notify(record.Code, record.Flags, record.ParameterCount, record.Information);
        } catch (...) {}
    }
}

} // namespace Varno::Common::Detail
