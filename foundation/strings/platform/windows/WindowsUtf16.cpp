// Windows: UTF-8 exactly as the system makes it, through WideCharToMultiByte
// and MultiByteToWideChar.

#include <windows.h>

#include <climits>

#include "foundation/strings/Utf16.h"
#include "foundation/strings/WideText.h"

namespace Varno::Common::Strings {

namespace {

// The system calls take int lengths; a UTF-8 text takes at most three bytes per unit.
constexpr std::size_t kMaxSystemUnits = static_cast<std::size_t>(INT_MAX / 3);

// Both public UTF-8 conversions end here. A text too long for the int lengths, or one the system
// call fails on, goes to the portable conversion instead, so the caller gets a result either way.
std::string SystemUtf16ToUtf8(const wchar_t* units, std::size_t count) {
    if (count == 0) return {};
    if (count > kMaxSystemUnits)
        return PortableUtf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
    const int length = static_cast<int>(count);
    // Room for the worst case, so one call is enough and no measuring call is needed. A surrogate
    // pair takes four bytes for two units, within the six reserved. The limit above keeps this
    // size within int.
    std::string out(count * 3, '\0');
    const int written =
        ::WideCharToMultiByte(CP_UTF8, 0, units, length, out.data(), static_cast<int>(out.size()), nullptr, nullptr);
    if (written <= 0) return PortableUtf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(units), count));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

} // namespace

std::string Utf16ToUtf8(std::u16string_view text) {
    return SystemUtf16ToUtf8(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

std::string Utf8FromWide(std::wstring_view text) { return SystemUtf16ToUtf8(text.data(), text.size()); }

std::wstring WideFromUtf8(std::string_view text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // With no output buffer the call only returns the number of units needed. As the size is
    // passed explicitly, no terminating zero is counted.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring result(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, result.data(), length);
    return result;
}

} // namespace Varno::Common::Strings
