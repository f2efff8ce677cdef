#pragma once
// The types a raster is made of: colours, pane kinds, the BMP file image
// layout of a pane, and the records handed to row operations.

#include <bit>
#include <cstdint>

namespace Varno::Common::Raster {

static_assert(std::endian::native == std::endian::little, "panes are little-endian BMP file images");

// 0x00BBGGRR; a value with the top bit set names a system colour (index in bits 0-23).
using TColor = int32_t;
// Written to TransparentColor: "no colour assigned".
constexpr TColor clDefaultMarker = 0x1FFFFFFF;

// The pane kinds; the ordinal is the pane's slot.
enum TRasterPane : int32_t {
    rpRGB = 0,        // the colour picture
    rpR = 1,          // red channel as grey
    rpG = 2,          // green channel as grey
    rpB = 3,          // blue channel as grey
    rpAlphaBetha = 4, // the colour picture composed over rpBetha with rpAlpha as opacity
    rpAlpha = 5,      // opacity mask as grey (0 transparent, 255 opaque)
    rpBetha = 6,      // background shown where the colour picture is transparent
    rpHLS = 7,        // colour picture after a round trip through hue/lightness/saturation
    rpH = 8,
    rpL = 9,
    rpS = 10,
};
constexpr int32_t kPaneCount = 11;

#pragma pack(push, 1)
struct TBitmapFileHeader {
    uint16_t bfType; // "BM"
    uint32_t bfSize; // PaneSize
    uint16_t bfReserved1;
    uint16_t bfReserved2;
    uint32_t bfOffBits; // 54
};
struct TBitmapInfoHeader {
    uint32_t biSize; // 40
    int32_t biWidth;
    int32_t biHeight;    // positive: rows bottom-up
    uint16_t biPlanes;   // 1
    uint16_t biBitCount; // 24
    uint32_t biCompression;
    uint32_t biSizeImage; // PaneSize - 54
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
struct TRGBTriple {
    uint8_t rgbtBlue;
    uint8_t rgbtGreen;
    uint8_t rgbtRed;
};
// One pane: the two headers, followed in the same block by the pixel rows
// (bottom picture row first, Width triples and zero padding to RowStride).
struct TBitmapData {
    TBitmapFileHeader BitmapFileHeader;
    TBitmapInfoHeader BitmapInfoHeader;
    // The pixel rows that follow the headers in the block (TRGBTripleArray).
    TRGBTriple* Triples() noexcept { return reinterpret_cast<TRGBTriple*>(reinterpret_cast<uint8_t*>(this) + 54); }
    uint8_t* Bytes() noexcept { return reinterpret_cast<uint8_t*>(this); }
};
#pragma pack(pop)
using PBitmapData = TBitmapData*;
constexpr int32_t kPaneHeaderSize = 54;
static_assert(sizeof(TBitmapFileHeader) == 14 && sizeof(TBitmapInfoHeader) == 40 && sizeof(TBitmapData) == 54);

// The rows a row operation processes: FirstRow to LastRow inclusive (none when LastRow < FirstRow).
struct TRowRange {
    int32_t FirstRow = 0;
    int32_t LastRow = -1;
    void* Context = nullptr;
};

// Context of the resize copy.
struct TResizeSource {
    PBitmapData OldPane = nullptr;
    PBitmapData NewPane = nullptr;
    int32_t OldWidth = 0;
    int32_t OldHeight = 0;
    int32_t OffsetX = 0;
    int32_t OffsetY = 0;
};

} // namespace Varno::Common::Raster
