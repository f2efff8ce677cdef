#pragma once
// Varno.Common.Strings: the routine collection CommonStrings. Texts are
// UTF-16; lengths count UTF-16 code units. All routines are reentrant.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/declarations/RoutineSet.h"

namespace Varno::Common::Strings {

// Flags of StringReplace.
enum TReplaceFlags : uint32_t {
    rfNone = 0,
    rfReplaceAll = 1, // replace every match, not only the first
    rfIgnoreCase = 2, // match without regard to case
};
constexpr TReplaceFlags operator|(TReplaceFlags a, TReplaceFlags b) {
    return static_cast<TReplaceFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

class CommonStrings : public Declarations::TRoutineSet {
public:
    // "no data", "%d byte(s)", or the size in KB/MB/GB/TB with two decimals
    // ("#.00": no leading zero is forced), using the process's decimal separator.
    static std::u16string FormatSize(uint64_t size);
    // The same with a given decimal separator.
    static std::u16string FormatSize(uint64_t size, char16_t decimalSeparator);

    // The binary digits of value (none for value <= 0), padded in front with
    // "0" to at least digits characters.
    static std::u16string IntToBinary(int64_t value, int32_t digits);

    // s with the first (rfReplaceAll: every) non-overlapping match of
    // oldPattern replaced by newPattern; an empty oldPattern matches nothing.
    static std::u16string StringReplace(std::u16string_view s, std::u16string_view oldPattern,
                                        std::u16string_view newPattern, TReplaceFlags flags);

    // The first character of the first match of searchString in buf[0 .. bufLen),
    // or null (also for no buffer, bufLen <= 0 or an empty searchString).
    // Without caseSensitive, characters compare under the user's locale.
    static const char16_t* SearchStringBuf(const char16_t* buf, int64_t bufLen, std::u16string_view searchString,
                                           bool caseSensitive);

    // Single-character case mapping of the operating system (CharLowerW /
    // CharUpperW on Windows, the user's locale on POSIX); code units outside
    // the basic plane's letters come back unchanged.
    static char16_t LowerCaseChar(char16_t c);
    static char16_t UpperCaseChar(char16_t c);
    static std::u16string LowerCase(std::u16string_view text);
    static std::u16string UpperCase(std::u16string_view text);

    // Locale-aware comparison under the user's locale: < 0, 0 or > 0.
    static int CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase);
};

} // namespace Varno::Common::Strings
