#pragma once
// Writes one deflate block for a set of symbols: a dynamic Huffman block,
// the fixed code, or stored bytes, whichever is shortest.

#include "raster/deflate/BitWriter.h"
#include "raster/deflate/BlockSymbols.h"

namespace Varno::Common::Deflate {

// raw holds the size input bytes the symbols stand for (stored form); when
// completeRaw is given, it is called first if the stored form is chosen, to
// write what raw still lacks. A null raw leaves the stored form out (for
// symbols whose bytes were never laid out); size is then ignored.
void WriteBlock(TBitWriter& writer, const TBlockSymbols& symbols, const uint8_t* raw, size_t size, bool final,
                void (*completeRaw)(void*) = nullptr, void* context = nullptr);

} // namespace Varno::Common::Deflate
