#pragma once
// What the strings module takes from the operating system: single-character
// case mapping, locale-aware comparison and the decimal separator. One
// implementation per target under platform/.

#include <cstddef>
#include <string_view>

namespace Varno::Common::Strings::PlatformText {

char16_t LowerCaseChar(char16_t c);
char16_t UpperCaseChar(char16_t c);

// Whether the two runs of length code units are equal ignoring case, under
// the user's locale.
bool EqualIgnoreCase(const char16_t* a, const char16_t* b, std::size_t length);

// < 0, 0, > 0 under the user's locale.
int Compare(std::u16string_view a, std::u16string_view b, bool ignoreCase);

// The process's decimal separator.
char16_t DecimalSeparator();

} // namespace Varno::Common::Strings::PlatformText
