#pragma once
// The one portable description of a failure that reaches a binding's
// boundary (the C API, the COM object): what kind it is, its message and its
// help context. Each binding only translates the kind into its own codes.

#include <cstdint>
#include <exception>
#include <string>

namespace Varno::Common {

enum class TFailureKind {
    fkUnexpected,      // any failure of the operation itself
    fkOutOfMemory,     // EOutOfMemory, std::bad_alloc
    fkInvalidArgument, // EInvalidArgument: the caller's argument was refused
    fkNullPointer,     // ENullPointer
    fkFailedCall       // EOleSysError with a failure code (negative HRESULT)
};

struct TFailure {
    TFailureKind Kind = TFailureKind::fkUnexpected;
    int32_t ErrorCode = 0; // fkFailedCall: the call's negative code; else 0
    // UTF-8. "Out of memory." for std::bad_alloc, "Unexpected failure." for
    // anything that is no std::exception; empty when even copying the text
    // ran out of memory (the kind still tells the failure).
    std::string Message;
    int32_t HelpContext = 0; // Exception::HelpContext; 0 for other exceptions
};

// Describes failure (null: an unexpected failure without a text).
TFailure DescribeFailure(std::exception_ptr failure) noexcept;
// Describes the exception in flight; call only from a catch block.
TFailure DescribeCurrentException() noexcept;

} // namespace Varno::Common
