// CommonStrings: the size and binary formatters and the case helpers.

#include "foundation/commonstrings/CommonStrings.h"

#include <cmath>

#include "foundation/strings/PlatformText.h"

namespace Varno::Common::Strings {

namespace {

// "#.00" of a non-negative quotient: no forced leading zero, two decimals,
// rounded half away from zero.
std::u16string FormatTwoDecimals(double value, char16_t decimalSeparator) {
    // Rounding to whole hundredths before splitting lets a carry reach the integer part: 1.999
    // becomes 200 and prints as 2.00.
    const auto hundredths = static_cast<uint64_t>(std::llround(value * 100.0));
    const uint64_t whole = hundredths / 100;
    const auto fraction = static_cast<unsigned>(hundredths % 100);
    std::u16string text;
    if (whole > 0)
        for (char c : std::to_string(whole)) text.push_back(static_cast<char16_t>(c));
    text.push_back(decimalSeparator);
    text.push_back(static_cast<char16_t>(u'0' + fraction / 10));
    text.push_back(static_cast<char16_t>(u'0' + fraction % 10));
    return text;
}

// Widens char by char, which is correct for ASCII only; FormatSize passes decimal digits.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

} // namespace

std::u16string CommonStrings::FormatSize(uint64_t size) { return FormatSize(size, PlatformText::DecimalSeparator()); }

std::u16string CommonStrings::FormatSize(uint64_t size, char16_t decimalSeparator) {
    struct TUnit {
        uint64_t Limit;
        double Divisor;
        const char16_t* Name;
    };
    // Must stay in rising order of Limit, since the loop takes the first one above size. Each
    // Limit equals the next unit's divisor, so the quotient is at least 1 and the integer part is
    // present.
    static constexpr TUnit kUnits[] = {
        {0x100000ull, 1024.0, u" KB"},
        {0x40000000ull, 1048576.0, u" MB"},
        {0x10000000000ull, 1073741824.0, u" GB"},
    };
    if (size == 0) return u"no data";
    if (size < 1024) return Ascii(std::to_string(size)) + u" byte(s)";
    // 1536 is below the first limit and gives 1536 / 1024 = 1.50 KB; 1048576 is not, and comes out
    // as 1.00 MB.
    for (const TUnit& unit : kUnits)
        if (size < unit.Limit)
            return FormatTwoDecimals(static_cast<double>(size) / unit.Divisor, decimalSeparator) + unit.Name;
    return FormatTwoDecimals(static_cast<double>(size) / 1099511627776.0, decimalSeparator) + u" TB";
}

std::u16string CommonStrings::IntToBinary(int64_t value, int32_t digits) {
    // 64 slots are enough, as a positive int64_t has at most 63 binary digits.
    char16_t bits[64];
    int length = 0;
    // Filled from the end: the lowest bit is the last character.
    for (uint64_t v = value > 0 ? static_cast<uint64_t>(value) : 0; v > 0; v >>= 1)
        bits[63 - length++] = (v & 1) ? u'1' : u'0';
    std::u16string text;
    // digits is a minimum and never truncates: value 5 gives 00000101 with digits 8 and 101 with
    // digits 2, while value 0 with digits 0 gives an empty text.
    if (digits > length) text.assign(static_cast<std::size_t>(digits - length), u'0');
    text.append(bits + 64 - length, bits + 64);
    return text;
}

char16_t CommonStrings::LowerCaseChar(char16_t c) { return PlatformText::LowerCaseChar(c); }

char16_t CommonStrings::UpperCaseChar(char16_t c) { return PlatformText::UpperCaseChar(c); }

std::u16string CommonStrings::LowerCase(std::u16string_view text) {
    std::u16string out(text);
    // Mapped one code unit at a time, so the length stays the same and a letter whose other case
    // needs several characters is not expanded.
    for (char16_t& c : out) c = PlatformText::LowerCaseChar(c);
    return out;
}

std::u16string CommonStrings::UpperCase(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = PlatformText::UpperCaseChar(c);
    return out;
}

int CommonStrings::CompareText(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
    return PlatformText::Compare(a, b, ignoreCase);
}

} // namespace Varno::Common::Strings
