#include "ApiErrors.h"

#include "foundation/core/Failure.h"

namespace Tessera::CApi {

namespace {

struct TThreadErrorInfo {
    std::string Description;
    const char* Source = ""; // a constant: recording it never allocates
};

thread_local TThreadErrorInfo gLastError;

constexpr const char* kErrorSource = "Tessera.QRCodeCreator";

int32_t CodeFor(Varno::Common::TFailureKind kind) noexcept {
    using Varno::Common::TFailureKind;
    switch (kind) {
    case TFailureKind::fkOutOfMemory: return kOutOfMemory;
    case TFailureKind::fkInvalidArgument: return kInvalidArgument;
    case TFailureKind::fkNullPointer: return kPointer;
    case TFailureKind::fkUnexpected:
    case TFailureKind::fkFailedCall: break; // a failure of the generator, whatever its cause
    }
    return kUnexpected;
}

} // namespace

int32_t RecordFailure(int32_t code, const std::string& message) noexcept {
    gLastError.Source = kErrorSource;
    try {
        gLastError.Description = message;
    } catch (...) {
        // No memory even for the message: keep the code, drop the text.
        gLastError.Description.clear();
    }
    return code;
}

int32_t RecordCurrentException() noexcept {
    const Varno::Common::TFailure failure = Varno::Common::DescribeCurrentException();
    return RecordFailure(CodeFor(failure.Kind), failure.Message);
}

const char* LastErrorDescription() noexcept { return gLastError.Description.c_str(); }
const char* LastErrorSource() noexcept { return gLastError.Source; }

} // namespace Tessera::CApi
