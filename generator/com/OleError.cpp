/*
 * Turns an HRESULT into UTF-8 text and pairs that text with the code in an exception, which
 * OleCheck raises.
 */
#include "generator/com/OleError.h"

#include <cstdio>

#include "foundation/strings/WideText.h"

namespace Varno::Common {

std::string OleErrorText(HRESULT errorCode) {
    wchar_t* buffer = nullptr;
    // The system allocates the buffer and stores its address in ours, hence the cast. Inserts such
    // as %1 stay as text, since no arguments are passed.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(errorCode), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length != 0 && buffer != nullptr) text.assign(buffer, length);
    if (buffer != nullptr) LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
    // Tested after trimming, so a blank message also gets the fallback, for example "OLE error
    // 80004005" for E_FAIL.
    if (text.empty()) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "OLE error %08lX", static_cast<unsigned long>(errorCode));
        return fallback;
    }
    return Strings::Utf8FromWide(text);
}

EOleSysError OleSysError(HRESULT errorCode) { return EOleSysError(OleErrorText(errorCode), errorCode); }

} // namespace Varno::Common
