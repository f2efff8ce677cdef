#pragma once
// Writes one deflate block for a set of symbols: a dynamic Huffman block,
// the fixed code, or stored bytes, whichever is shortest.

#include "raster/deflate/BitWriter.h"
#include "raster/deflate/BlockSymbols.h"

namespace Varno::Common::Deflate {

// raw holds the size input bytes the symbols stand for (stored form).
void WriteBlock(TBitWriter& writer, const TBlockSymbols& symbols, const uint8_t* raw, size_t size,
                bool final);

} // namespace Varno::Common::Deflate
