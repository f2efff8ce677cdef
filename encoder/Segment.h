#pragma once
// The one data segment of a symbol: what of the text its mode carries, how
// many bits that is before any version is known, and its data bits.

#include <cstdint>
#include <string>
#include <string_view>

#include "encoder/AlphanumericTable.h"
#include "encoder/CodewordWriter.h"
#include "encoder/Mode.h"
#include "encoder/ModeChoice.h"
#include "encoder/QRCodeEncoding.h"

namespace Varno::Common::QRCode::Fast {

// The data segment before any version is known: what it holds and how long it is.
struct TSegment {
    TMode Mode = qmByte;
    int64_t Count = 0; // characters (numeric, alphanumeric) or bytes
    int64_t DataBits = 0;
    std::string Bytes; // byte mode only
};

// Whether the mode (ChooseMode's, with the encoding it left) carries the code
// unit; the units it does not carry are left out of the segment.
inline bool Carries(char16_t c, TMode mode, TQRCodeEncoding encoding) noexcept {
    if (mode == qmNumeric) return IsDigit(c);
    if (mode == qmAlphanumeric) return Detail::AlphanumericValueOf(c) >= 0;
    if (encoding == qrISO88591) return c <= 0xFF;
    return encoding == qrUTF8NoBOM || encoding == qrUTF8BOM;
}

// The segment of the text in the mode (ChooseMode's, with the encoding it
// left). maxBytes: the most bytes any version holds; a longer byte segment is
// only counted (for the error), never converted, however long the text.
TSegment MakeSegment(std::u16string_view text, TMode mode, TQRCodeEncoding encoding, int64_t maxBytes);

// The segment's data bits (no header, no count field) for the same text.
void WriteData(std::u16string_view text, const TSegment& s, TCodewordWriter& w);

} // namespace Varno::Common::QRCode::Fast
