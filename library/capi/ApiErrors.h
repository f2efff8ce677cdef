#pragma once
// The C boundary: every entry point runs its body through Guarded, which turns
// any exception into an HRESULT and the calling thread's error information.
// Nothing thrown inside ever crosses into C. The failure is described by the
// foundation (Failure.h); this file only gives each kind its code. The call's
// own argument errors are the foundation's EInvalidArgument and ENullPointer.

#include <cstdint>
#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"

namespace Tessera::CApi {

constexpr int32_t kOk = 0;
constexpr int32_t kUnexpected = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
constexpr int32_t kPointer = static_cast<int32_t>(0x80004003u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);

// Records a failure for tessera_error_description/_source; returns code.
int32_t RecordFailure(int32_t code, const std::string& message) noexcept;
// Runs the exception in flight through the conversion; call only from a catch block.
int32_t RecordCurrentException() noexcept;

template <typename Body>
int32_t Guarded(Body&& body) noexcept {
    try {
        body();
        return kOk;
    } catch (...) {
        return RecordCurrentException();
    }
}

template <typename T>
T* RequirePointer(T* pointer, const char* function, const char* argument) {
    if (!pointer) Raise(Varno::Common::ENullPointer(std::string(function) + ": " + argument + " is a null pointer."));
    return pointer;
}

} // namespace Tessera::CApi
