#pragma once
// Failed OLE and COM calls raise EOleSysError (foundation/core/Exception.h)
// with the system's text for the code; the automation boundary returns that
// HRESULT to the client instead of E_UNEXPECTED.

#include <windows.h>

#include <string>

#include "foundation/core/Exception.h"
#include "foundation/core/Raise.h"

namespace Varno::Common {

// The system's message text for an HRESULT, without the trailing line break;
// "OLE error XXXXXXXX" when the system has none.
std::string OleErrorText(HRESULT errorCode);

// An EOleSysError for errorCode with the system's text for it.
EOleSysError OleSysError(HRESULT errorCode);

// Raises EOleSysError for a failure code (negative HRESULT); success codes
// such as S_FALSE pass.
inline HRESULT OleCheck(HRESULT result) {
    if (FAILED(result)) Raise(OleSysError(result));
    return result;
}

} // namespace Varno::Common
