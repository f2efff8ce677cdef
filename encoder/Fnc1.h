#pragma once
// FNC1 symbols (ISO/IEC 18004 7.4.8): the mode indicator 0101 (first
// position, GS1 data) or 1001 and an 8-bit application indicator (second
// position) ahead of the data. The data's group separators (U+001D) are the
// FNC1 characters: byte segments carry them as the byte 0x1D, alphanumeric
// segments as '%'; a literal '%' goes in a byte segment (in an alphanumeric
// one it would be "%%").

#include <cstdint>
#include <string_view>

#include "encoder/QRCodeEncoding.h"
#include "encoder/SegmentPlan.h"

namespace Varno::Common::QRCode {

constexpr int32_t kFnc1None = 0;
constexpr int32_t kFnc1First = 1;
constexpr int32_t kFnc1Second = 2;

// Application indicators of the second position: two digits 00 .. 99 as
// their value, a letter a-z or A-Z as its ASCII code + 100.
constexpr bool IsApplicationIndicator(int32_t value) noexcept {
    return (value >= 0 && value <= 99) || (value >= 'A' + 100 && value <= 'Z' + 100) ||
           (value >= 'a' + 100 && value <= 'z' + 100);
}
// "07" gives 7, "a" gives 197; -1 for anything else.
constexpr int32_t ApplicationIndicatorOf(std::string_view text) noexcept {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    if (text.size() == 1 && isLetter(text[0])) return text[0] + 100;
    if (text.size() == 2 && isDigit(text[0]) && isDigit(text[1])) return 10 * (text[0] - '0') + (text[1] - '0');
    return -1;
}

// The encoding FNC1 data reads as: the numeric and alphanumeric encodings
// would drop its group separators (and write a literal '%' as an FNC1), so
// under FNC1 they read as ISO-8859-1; the others as they are.
constexpr uint32_t Fnc1DataEncoding(uint32_t encoding, int32_t fnc1) noexcept {
    return fnc1 != kFnc1None && (encoding == qrNumeric || encoding == qrAlphanumeric) ? uint32_t{qrISO88591} : encoding;
}

namespace Fast {

// The bits of the FNC1 header: 4 (first position), 12 (second), 0 (none).
constexpr int64_t Fnc1HeaderBits(int32_t fnc1) noexcept {
    return fnc1 == kFnc1First ? 4 : fnc1 == kFnc1Second ? 12 : 0;
}

// Makes the plan's characters FNC1-aware: the group separator becomes '%' in
// alphanumeric segments, and a literal '%' leaves them (it would need two
// alphanumeric characters, "%%", which the planner cannot pair), so that it
// goes as the byte 0x25.
void MarkFnc1Characters(TPlanText& text) noexcept;

// Writes the FNC1 header (nothing for kFnc1None).
void WriteFnc1Header(int32_t fnc1, int32_t applicationIndicator, TCodewordWriter& writer);

} // namespace Fast
} // namespace Varno::Common::QRCode
