// Case mapping and comparison on Windows: CharLowerW / CharUpperW for single
// characters and CompareStringW under the user's default locale.

#include <windows.h>

#include <string>

#include "foundation/strings/PlatformText.h"

namespace Varno::Common::Strings::PlatformText {

namespace {

// CharLowerW and CharUpperW take a single character in the low word of the
// pointer argument when the high word is zero.
char16_t MapCharacter(LPWSTR(WINAPI* map)(LPWSTR), char16_t c) {
    const auto result = reinterpret_cast<ULONG_PTR>(map(reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(c))));
    return static_cast<char16_t>(result & 0xFFFF);
}

int CompareRuns(const char16_t* a, int lengthA, const char16_t* b, int lengthB, bool ignoreCase) {
    const int result = CompareStringW(LOCALE_USER_DEFAULT, ignoreCase ? NORM_IGNORECASE : 0,
                                      reinterpret_cast<LPCWSTR>(a), lengthA, reinterpret_cast<LPCWSTR>(b), lengthB);
    // 0 is a failure (a length beyond int, an invalid flag): fall back to code-unit order.
    if (result == 0) {
        const std::u16string_view left(a, static_cast<std::size_t>(lengthA));
        const std::u16string_view right(b, static_cast<std::size_t>(lengthB));
        return left.compare(right);
    }
    return result - CSTR_EQUAL;
}

} // namespace

char16_t LowerCaseChar(char16_t c) { return MapCharacter(&::CharLowerW, c); }

char16_t UpperCaseChar(char16_t c) { return MapCharacter(&::CharUpperW, c); }

bool EqualIgnoreCase(const char16_t* a, const char16_t* b, std::size_t length) {
    if (length > 0x7FFFFFFF) return std::u16string_view(a, length) == std::u16string_view(b, length);
    const int n = static_cast<int>(length);
    return CompareRuns(a, n, b, n, true) == 0;
}

int Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    if (a.size() > 0x7FFFFFFF || b.size() > 0x7FFFFFFF) return a.compare(b);
    return CompareRuns(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), ignoreCase);
}

char16_t DecimalSeparator() {
    wchar_t separator[8] = {};
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1)
        return static_cast<char16_t>(separator[0]);
    return u'.';
}

} // namespace Varno::Common::Strings::PlatformText
