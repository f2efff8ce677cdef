#pragma once
// The one home of conversions between the system's UTF-16 texts and UTF-8.
// Texts inside the component are UTF-16; messages, file names on POSIX and
// the bindings' callers speak UTF-8. Two directions, each named after what
// it does with ill-formed input:
// - UTF-16 to UTF-8 never fails: a lone surrogate becomes U+FFFD, exactly as
//   WideCharToMultiByte(CP_UTF8, 0, ...) does it.
// - UTF-8 to UTF-16 is lenient (bad sequences become U+FFFD, for texts of
//   the system) or strict (the offset of the first bad sequence, for texts a
//   caller hands in).
// On Windows, where wchar_t is UTF-16, WideText.h adds std::wstring forms.

#include <cstddef>
#include <string>
#include <string_view>

namespace Varno::Common::Strings {

// The bytes of WideCharToMultiByte(CP_UTF8, 0, ...): a surrogate pair becomes
// one four-byte sequence, a lone surrogate U+FFFD (EF BF BD). On Windows the
// system call does the work, elsewhere PortableUtf16ToUtf8.
std::string Utf16ToUtf8(std::u16string_view text);

// The same conversion in plain C++, on every platform (a Windows check
// compares it with the system's).
std::string PortableUtf16ToUtf8(std::u16string_view text);

// Every ill-formed part (an invalid or truncated sequence, an overlong form,
// an encoded surrogate, a value above U+10FFFF) becomes U+FFFD; never fails.
std::u16string Utf8ToUtf16Lenient(std::string_view text);

// What Utf8ToUtf16Strict returns for well-formed input.
constexpr std::size_t kValidUtf8 = static_cast<std::size_t>(-1);

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// Returns kValidUtf8 and fills result, or the byte offset of the first byte
// of the first invalid or truncated sequence (result is then unspecified).
std::size_t Utf8ToUtf16Strict(std::string_view text, std::u16string& result);

} // namespace Varno::Common::Strings
