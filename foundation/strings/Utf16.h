#pragma once
// Conversions between the system's UTF-16 texts and UTF-8 (exception
// messages, file names on POSIX, resource texts). Ill-formed input (a lone
// surrogate, an invalid UTF-8 sequence) becomes U+FFFD; nothing raises.

#include <string>
#include <string_view>

namespace Varno::Common::Strings {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

} // namespace Varno::Common::Strings
