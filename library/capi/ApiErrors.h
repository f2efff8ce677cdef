#pragma once
// The C boundary: every entry point runs its body through Guarded, which turns
// any exception into an HRESULT and the calling thread's error information.
// Nothing thrown inside ever crosses into C.

#include <cstdint>
#include <string>

namespace Tessera::CApi {

constexpr int32_t kOk = 0;
constexpr int32_t kUnexpected = static_cast<int32_t>(0x8000FFFFu);
constexpr int32_t kInvalidArgument = static_cast<int32_t>(0x80070057u);
constexpr int32_t kPointer = static_cast<int32_t>(0x80004003u);
constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000Eu);

// A failure of the call itself (bad argument), with the HRESULT to return.
class TApiError {
public:
    TApiError(int32_t code, std::string message) : FCode(code), FMessage(std::move(message)) {}
    int32_t Code() const noexcept { return FCode; }
    const std::string& Message() const noexcept { return FMessage; }

private:
    int32_t FCode;
    std::string FMessage;
};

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
    if (!pointer) throw TApiError(kPointer, std::string(function) + ": " + argument + " is a null pointer.");
    return pointer;
}

} // namespace Tessera::CApi
