#include "ApiErrors.h"

#include <new>

#include "foundation/core/Exception.h"

namespace Tessera::CApi {

namespace {

struct TThreadErrorInfo {
    std::string Description;
    std::string Source;
};

thread_local TThreadErrorInfo gLastError;

constexpr const char* kErrorSource = "Tessera.QRCodeCreator";

} // namespace

int32_t RecordFailure(int32_t code, const std::string& message) noexcept {
    try {
        gLastError.Description = message;
        gLastError.Source = kErrorSource;
    } catch (...) {
        // No memory even for the message: keep the code, drop the text.
        gLastError.Description.clear();
        gLastError.Source = kErrorSource;
    }
    return code;
}

int32_t RecordCurrentException() noexcept {
    try {
        throw;
    } catch (const TApiError& error) {
        return RecordFailure(error.Code(), error.Message());
    } catch (const Varno::Common::EOutOfMemory& error) {
        return RecordFailure(kOutOfMemory, error.Message());
    } catch (const std::bad_alloc&) {
        return RecordFailure(kOutOfMemory, "Out of memory.");
    } catch (const std::exception& error) {
        return RecordFailure(kUnexpected, error.what());
    } catch (...) {
        return RecordFailure(kUnexpected, "Unexpected failure.");
    }
}

const char* LastErrorDescription() noexcept { return gLastError.Description.c_str(); }
const char* LastErrorSource() noexcept { return gLastError.Source.c_str(); }

} // namespace Tessera::CApi
