/*
 * Sorts an exception into a kind by rethrowing it and letting the first matching catch clause fill
 * a TFailure through Take. The inner try classifies; the outer one absorbs a failure to copy the
 * text, so nothing escapes the noexcept functions.
 */
#include "foundation/core/Failure.h"

#include <new>

#include "foundation/core/Exception.h"

namespace Varno::Common {

namespace {

void Take(TFailure& described, TFailureKind kind, const Exception& error) {
    // Kind is set before the message is copied: if that copy throws, the outer catch clears the
    // text but the kind survives.
    described.Kind = kind;
    described.HelpContext = error.HelpContext();
    described.Message = error.Message();
}

} // namespace

TFailure DescribeFailure(std::exception_ptr failure) noexcept {
    TFailure described;
    if (!failure) return described;
    try {
        try {
            // Clause order matters: the specific classes come before Exception, and Exception
            // before std::exception, or the base clause would take them all.
            std::rethrow_exception(failure);
        } catch (const EOleSysError& error) {
            // A code of 0 or 1 is no failing HRESULT, so ErrorCode stays 0.
            if (error.ErrorCode() < 0) {
                described.ErrorCode = error.ErrorCode();
                Take(described, TFailureKind::fkFailedCall, error);
            } else {
                Take(described, TFailureKind::fkUnexpected, error);
            }
        } catch (const EOutOfMemory& error) {
            Take(described, TFailureKind::fkOutOfMemory, error);
        } catch (const EInvalidArgument& error) {
            Take(described, TFailureKind::fkInvalidArgument, error);
        } catch (const ENullPointer& error) {
            Take(described, TFailureKind::fkNullPointer, error);
        } catch (const Exception& error) {
            Take(described, TFailureKind::fkUnexpected, error);
        } catch (const std::bad_alloc&) {
            described.Kind = TFailureKind::fkOutOfMemory;
            described.Message = "Out of memory.";
        } catch (const std::exception& error) {
            described.Message = error.what();
        } catch (...) {
            described.Message = "Unexpected failure.";
        }
    } catch (...) {
        // Copying the message ran out of memory: the kind alone must do.
        described.Message.clear();
    }
    return described;
}

TFailure DescribeCurrentException() noexcept { return DescribeFailure(std::current_exception()); }

} // namespace Varno::Common
