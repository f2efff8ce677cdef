// Case mapping and comparison on POSIX: the wide-character functions of the
// C library under the user's locale (taken from the environment with
// newlocale, so the process's global locale stays as the host set it). A
// user locale that is not UTF-8 cannot map letters outside ASCII, so its
// character classes come from C.UTF-8 instead.

#include <clocale>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <langinfo.h>
#include <locale.h>
#include <string>

#include "foundation/strings/PlatformText.h"
#include "foundation/strings/Utf16.h"

namespace Varno::Common::Strings::PlatformText {

namespace {

locale_t MakeUserLocale() {
    locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (user != static_cast<locale_t>(nullptr) && std::strcmp(nl_langinfo_l(CODESET, user), "UTF-8") == 0) return user;
    locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8",
                              user != static_cast<locale_t>(nullptr) ? user : newlocale(LC_ALL_MASK, "C", nullptr));
    if (utf8 != static_cast<locale_t>(nullptr)) return utf8;
    return user != static_cast<locale_t>(nullptr) ? user : newlocale(LC_ALL_MASK, "C", nullptr);
}

// Made once and kept for the life of the process (the C library owns it).
locale_t UserLocale() {
    static const locale_t locale = MakeUserLocale();
    return locale;
}

// Surrogate halves are no characters; they stay as they are.
bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }

wchar_t FoldLower(char16_t c, locale_t locale) {
    return IsSurrogate(c) ? static_cast<wchar_t>(c) : static_cast<wchar_t>(towlower_l(static_cast<wint_t>(c), locale));
}

char16_t Narrow(wint_t mapped, char16_t original) {
    // A mapping that leaves the basic plane has no single UTF-16 code unit.
    return mapped <= 0xFFFF ? static_cast<char16_t>(mapped) : original;
}

std::wstring Folded(std::u16string_view text, bool ignoreCase, locale_t locale) {
    std::wstring out(text.size(), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = ignoreCase ? FoldLower(text[i], locale) : static_cast<wchar_t>(text[i]);
    return out;
}

} // namespace

char16_t LowerCaseChar(char16_t c) {
    if (IsSurrogate(c)) return c;
    return Narrow(towlower_l(c, UserLocale()), c);
}

char16_t UpperCaseChar(char16_t c) {
    if (IsSurrogate(c)) return c;
    return Narrow(towupper_l(c, UserLocale()), c);
}

bool EqualIgnoreCase(const char16_t* a, const char16_t* b, std::size_t length) {
    const locale_t locale = UserLocale();
    for (std::size_t i = 0; i < length; ++i) {
        if (a[i] == b[i] || IsSurrogate(a[i]) || IsSurrogate(b[i])) {
            if (a[i] != b[i]) return false;
            continue;
        }
        // Both mappings: final sigma and sigma differ in lower case but meet in upper case.
        if (towlower_l(a[i], locale) != towlower_l(b[i], locale) &&
            towupper_l(a[i], locale) != towupper_l(b[i], locale))
            return false;
    }
    return true;
}

int Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    const locale_t locale = UserLocale();
    const std::wstring left = Folded(a, ignoreCase, locale);
    const std::wstring right = Folded(b, ignoreCase, locale);
    // wcscoll stops at a NUL; compare such texts piece by piece.
    std::size_t start = 0;
    while (true) {
        const int result = wcscoll_l(left.c_str() + start, right.c_str() + start, locale);
        if (result != 0) return result;
        const std::size_t end = std::wcslen(left.c_str() + start) + start;
        if (end >= left.size() || end >= right.size() || std::wcslen(right.c_str() + start) + start != end)
            return left.size() < right.size() ? -1 : left.size() > right.size() ? 1 : 0;
        start = end + 1;
    }
}

char16_t DecimalSeparator() {
    // The separator of the process's global C locale ("." unless the host set one).
    const char* point = std::localeconv()->decimal_point;
    const std::u16string text = Utf8ToUtf16Lenient(point != nullptr ? point : "");
    return text.empty() ? u'.' : text[0];
}

} // namespace Varno::Common::Strings::PlatformText
