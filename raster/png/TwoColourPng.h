#pragma once
// A picture of two colours as an indexed PNG of bit depth 1: IHDR (colour
// type 3), PLTE with the two entries, tRNS with their opacities where one is
// not opaque, pHYs where asked for, the rows (filter type None, eight pixels
// a byte) as one zlib stream in IDAT chunks of 65,535 bytes, IEND. The
// smallest form that carries partial transparency: an eighth of a byte per
// pixel before compression, against four for truecolour with alpha.

#include <cstdint>

#include "foundation/streams/Stream.h"
#include "raster/png/ImageDataCompressor.h"
#include "raster/png/PngChunkWriter.h"

namespace Varno::Common::Raster::Png {

struct TPaletteColour {
    uint8_t Red, Green, Blue, Alpha;
};

// Stores row's width pixels into bits, packed eight to a byte from the most
// significant bit, 1 for palette entry 1; the bits past the last pixel of the
// last byte must be 0.
using TBitRowSource = void (*)(void* context, int32_t row, uint8_t* bits);

// entries: palette entries 0 and 1. pixelsPerMetre: 0 for no pHYs. Writes
// nothing for an empty picture (width or height 0), as the truecolour writer.
void WriteTwoColourPng(Streams::TStream& stream, int32_t width, int32_t height, const TPaletteColour (&entries)[2],
                       uint32_t pixelsPerMetre, TBitRowSource rows, void* context,
                       TImageDataCompressorFactory compressor = &CreateDeflateCompressor);

} // namespace Varno::Common::Raster::Png
