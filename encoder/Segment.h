#pragma once
// The one data segment of a symbol: what of the text its mode carries, how
// many bits that is before any version is known, and its data bits.

#include <cstdint>
#include <string>
#include <string_view>

#include "encoder/CodewordWriter.h"
#include "encoder/Mode.h"
#include "encoder/QRCodeEncoding.h"

namespace Varno::Common::QRCode::Fast {

// The data segment before any version is known: what it holds and how long it is.
struct TSegment {
    TMode Mode = qmByte;
    int64_t Count = 0; // characters (numeric, alphanumeric) or bytes
    int64_t DataBits = 0;
    std::string Bytes; // byte mode only
};

// The segment of the text in the mode (ChooseMode's, with the encoding it
// left). maxBytes: the most bytes any version holds; a longer byte segment is
// only counted (for the error), never converted, however long the text.
TSegment MakeSegment(std::u16string_view text, TMode mode, TQRCodeEncoding encoding, int64_t maxBytes);

// The segment's data bits (no header, no count field) for the same text.
void WriteData(std::u16string_view text, const TSegment& s, TCodewordWriter& w);

} // namespace Varno::Common::QRCode::Fast
