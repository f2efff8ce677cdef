#pragma once
// Pixel rows in the device-independent bitmap layout of BMP files and icon
// entries: 1, 4 or 8 bits per pixel through a colour table, 16 or 32 bits
// through channel masks, 24 bits as blue-green-red. Shared by the BMP
// decoder and the icon reader; nothing here reads past the row it is given.

#include <array>
#include <cstdint>

#include "raster/RasterTypes.h"

namespace Varno::Common::Raster {

struct TDibFormat {
    int32_t BitCount = 24;
    // The colour table (1, 4 and 8 bits); an index past PaletteSize is black.
    std::array<TRGBTriple, 256> Palette{};
    int32_t PaletteSize = 0;
    // Channel masks for 16 and 32 bits; a zero mask gives 0 in its channel.
    uint32_t RedMask = 0;
    uint32_t GreenMask = 0;
    uint32_t BlueMask = 0;

    // The masks BMP files imply without a BI_BITFIELDS header: 5-5-5 for 16 bits, 8-8-8 for 32.
    void SetDefaultMasks() noexcept;
};

// Bytes of one stored row: ((width x bitCount + 31) div 32) x 4; 64 bits so that no size overflows.
int64_t DibRowSize(int64_t width, int32_t bitCount) noexcept;
// Whether bitCount is one of 1, 4, 8, 16, 24, 32.
bool IsDibBitCount(int32_t bitCount) noexcept;

// Converts the first width pixels of one stored row (at least
// DibRowSize(width, BitCount) bytes) to blue-green-red triples in bgr.
void ConvertDibRow(const TDibFormat& format, const uint8_t* row, int32_t width, uint8_t* bgr) noexcept;

} // namespace Varno::Common::Raster
