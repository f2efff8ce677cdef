#pragma once
// UTF-16 to UTF-8 exactly as WideCharToMultiByte(CP_UTF8, 0, ...) makes it:
// a surrogate pair becomes one four-byte sequence and a lone surrogate
// becomes U+FFFD (EF BF BD). On Windows the system call does the work; on
// other systems the portable conversion below, which gives the same bytes.

#include <string>
#include <string_view>

namespace Varno::Common::QRCode::Platform {

// The platform's conversion (Windows: WideCharToMultiByte; elsewhere: PortableWideToUtf8).
std::string WideToUtf8(std::u16string_view text);

// The conversion in plain C++, on every platform.
std::string PortableWideToUtf8(std::u16string_view text);

} // namespace Varno::Common::QRCode::Platform
