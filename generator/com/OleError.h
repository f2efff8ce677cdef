#pragma once
// EOleSysError: an OLE or COM call reported a failure code. The automation
// boundary returns that HRESULT to the client instead of E_UNEXPECTED.

#include <windows.h>

#include <string>

#include "foundation/core/Exception.h"

namespace Varno::Common {

class EOleSysError : public Exception {
public:
    // The message is the system's text for the code (UTF-8).
    explicit EOleSysError(HRESULT errorCode);
    EOleSysError(std::string message, HRESULT errorCode);
    HRESULT ErrorCode() const noexcept { return FErrorCode; }

private:
    HRESULT FErrorCode;
};

// Raises EOleSysError for a failure code (negative HRESULT); success codes
// such as S_FALSE pass.
inline HRESULT OleCheck(HRESULT result) {
    if (FAILED(result))
        throw EOleSysError(result);
    return result;
}

// The system's message text for an HRESULT, without the trailing line break;
// "OLE error XXXXXXXX" when the system has none.
std::string OleErrorText(HRESULT errorCode);

} // namespace Varno::Common
