#pragma once
// Kanji mode's characters: the Shift JIS double-byte codes 0x8140 .. 0x9FFC
// and 0xE040 .. 0xEBBF (ISO/IEC 18004 8.4.5). On Linux the code of a
// character is the one that glibc's SHIFT_JIS conversion decodes back to it,
// so a decoder that reads Kanji data as Shift JIS gets the text back. Windows
// builds have no Kanji mode: every character answers -1 there.

#include <cstdint>

namespace Varno::Common::QRCode::Fast {

// The 13-bit Kanji mode value of the character (a UTF-16 code unit outside
// the surrogates), or -1 when Kanji mode cannot carry it. The first call
// builds the table; it raises std::bad_alloc when memory runs out there, and
// a later call builds it again.
int32_t KanjiValue(char16_t c);

// The Kanji mode value of a double-byte code in the two ranges.
constexpr int32_t KanjiValueOfCode(uint32_t code) noexcept {
    const uint32_t base = code <= 0x9FFC ? code - 0x8140 : code - 0xC140;
    return static_cast<int32_t>((base >> 8) * 0xC0 + (base & 0xFF));
}

} // namespace Varno::Common::QRCode::Fast
