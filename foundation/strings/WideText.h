#pragma once
// Windows only: wchar_t texts are UTF-16, so the system's wide strings (COM,
// Win32 file names and messages, the command line) convert to and from
// UTF-8 here, through the system's own calls.

#ifndef _WIN32
#error "foundation/strings/WideText.h is for Windows, where wchar_t is UTF-16"
#endif

#include <string>
#include <string_view>

namespace Varno::Common::Strings {

// MultiByteToWideChar(CP_UTF8, 0, ...): ill-formed input becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view text);
// Utf16ToUtf8 of the same units: lone surrogates become U+FFFD.
std::string Utf8FromWide(std::wstring_view text);

} // namespace Varno::Common::Strings
