#pragma once
// The data codewords of a corrected symbol read as segments: numeric,
// alphanumeric, byte and Kanji data, ECI designators (1, 2 or 3 bytes), the
// structured-append header and FNC1 in first or second position, up to the
// terminator or the end of the data. Under FNC1 an alphanumeric "%" is the
// group separator 0x1D and "%%" a literal "%", in the segment's bytes already.

#include <cstdint>

#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder::Grid {

// Fills symbol.Segments, symbol.Append and symbol.Bytes (nothing else) from
// the data codewords of a symbol of the version. False for data that does not
// parse: an unknown mode, a count or a designator past the end, a digit group
// or an alphanumeric pair beyond its range, a second structured-append or
// FNC1 header, or one after the data has begun.
bool ParseSegments(const uint8_t* data, int32_t bytes, int32_t version, TDecodedSymbol& symbol);

} // namespace Varno::Common::QRDecoder::Grid
