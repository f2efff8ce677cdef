#include "encoder/platform/WideToUtf8.h"

#include "foundation/strings/Utf16.h"

namespace Varno::Common::QRCode::Platform {

// The foundation's conversion already follows WideCharToMultiByte's rules
// (pairs joined, lone surrogates as U+FFFD).
std::string PortableWideToUtf8(std::u16string_view text) { return Strings::Utf16ToUtf8(text); }

} // namespace Varno::Common::QRCode::Platform
