#pragma once
// The text a reader shows for the parsed segments, in UTF-8. The data of
// consecutive segments under one ECI is read in that ECI's character set;
// data before any ECI is UTF-8 (a leading byte order mark dropped) when all
// of it is well-formed UTF-8, else ISO-8859-1; Kanji segments are Shift JIS.
// Bytes that an unknown ECI or an invalid sequence leave unreadable show as
// ISO-8859-1, and their segments say so (TDecodedSegment::Latin1Fallback).

#include "decoder/QRDecoder.h"

namespace Varno::Common::QRDecoder::Grid {

// Sets symbol.Text from symbol.Segments (and marks the segments read as
// ISO-8859-1 in its place). False when a Kanji segment holds a code that is
// no Shift JIS character.
bool ComposeText(TDecodedSymbol& symbol);

} // namespace Varno::Common::QRDecoder::Grid
