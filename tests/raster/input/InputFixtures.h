#pragma once
// Picture files made for the input tests: PNG, JPEG, GIF and TIFF written by
// their own libraries (encoders independent of the readers under test), and
// icon and BMP files built byte by byte where a layout detail matters.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/streams/MemoryStream.h"
#include "raster/Raster.h"

namespace Testing {

using TBytes = std::vector<uint8_t>;

// A top-down picture of blue-green-red pixels with an optional alpha plane.
struct TPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    TBytes Bgr;   // 3 bytes per pixel
    TBytes Alpha; // empty, or 1 byte per pixel
    const uint8_t* At(int32_t x, int32_t y) const { return Bgr.data() + 3 * (static_cast<size_t>(y) * Width + x); }
};
// Distinct colours (Testing::Distinct), alpha = (x * 37 + y * 11) & 255 when withAlpha.
TPicture DistinctPicture(int32_t width, int32_t height, uint32_t seed, bool withAlpha = false);
// Smooth gradients, for lossy encoders.
TPicture SmoothPicture(int32_t width, int32_t height);

// PNG through libpng's writer. Rows are the file's samples (before filtering),
// e.g. grey + alpha pairs for colour type 4, R G B for type 2.
struct TPngLayout {
    int32_t Width = 0;
    int32_t Height = 0;
    int ColorType = 2;
    int BitDepth = 8;
    bool Interlaced = false;
    std::vector<TBytes> Rows;
    std::vector<uint8_t> PaletteRgb;   // colour type 3: 3 bytes per entry
    std::vector<uint8_t> Transparency; // tRNS: palette alphas, or a 2-byte grey (type 0)
};
TBytes EncodePng(const TPngLayout& layout);
// Colour type 2 or 6 from a picture.
TBytes EncodePng(const TPicture& picture, bool interlaced = false);

enum class TJpegKind { jkJfif, jkAdobeRgb, jkGrey, jkProgressive };
TBytes EncodeJpeg(const TPicture& picture, TJpegKind kind, int quality = 95);

struct TGifLayout {
    int32_t ScreenWidth = 0;
    int32_t ScreenHeight = 0;
    int32_t Left = 0, Top = 0, Width = 0, Height = 0;
    bool Interlaced = false;
    int Transparent = -1;
    std::vector<uint8_t> PaletteRgb; // 3 bytes per entry, a power of two of entries
    TBytes Indices;                  // Width x Height, top-down
};
TBytes EncodeGif(const TGifLayout& layout);

// TIFF through libtiff: little-endian ("II") unless bigEndian; LZW; RGB or,
// with alpha, RGBA with unassociated alpha.
TBytes EncodeTiff(const TPicture& picture, bool bigEndian = false);

// Little-endian TIFF surgery on the first directory: the value of a tag
// (inline SHORT or LONG), and a last strip whose offset points past the file.
void SetTiffTag(TBytes& tiff, uint16_t tag, uint32_t value);
void BreakLastTiffStrip(TBytes& tiff);

// A GIF of a grey palette (index i = grey i) and the picture it shows.
TGifLayout GreyGif(int32_t width, int32_t height);
TPicture GreyGifPicture(const TGifLayout& layout);

// A BMP file: 40-byte info header, the given bits per pixel and compression,
// colour table (4 bytes per entry), optional masks (BI_BITFIELDS), pixel data as given.
struct TBmpLayout {
    int32_t Width = 0;
    int32_t Height = 0; // negative: top-down
    uint16_t BitCount = 24;
    uint32_t Compression = 0;
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    std::vector<uint32_t> Masks;   // red, green, blue
    TBytes Pixels;
};
TBytes BuildBmp(const TBmpLayout& layout);

// One icon entry in the bitmap layout: colour rows (bottom row first, as stored) and mask rows.
struct TIconImage {
    uint8_t DirWidth = 0, DirHeight = 0; // the directory bytes (0 = 256)
    int32_t Width = 0, Height = 0;       // the info header's (Height before doubling)
    uint16_t BitCount = 24;
    std::vector<uint32_t> Palette; // 0x00RRGGBB
    TBytes ColorRows;
    TBytes MaskRows;
    TBytes Raw; // when not empty: the entry's data as it is (e.g. a PNG)
};
// type 1 = icon, 2 = cursor.
TBytes BuildIcon(const std::vector<TIconImage>& images, uint16_t type = 1);
// A 24-bit entry of the picture (given top-down) with a mask bit 1 where mask(x, y) says so.
TIconImage IconImage24(const TPicture& picture, const std::vector<bool>& transparent);

// The process-wide picture memory limit, changed for as long as this lives.
class TMemoryLimit {
public:
    explicit TMemoryLimit(int64_t bytes);
    ~TMemoryLimit();
    TMemoryLimit(const TMemoryLimit&) = delete;
    TMemoryLimit& operator=(const TMemoryLimit&) = delete;

private:
    int64_t FPrevious;
};

// Loads bytes into raster through a memory stream.
void Load(Varno::Common::Raster::TRaster& raster, const TBytes& bytes);

} // namespace Testing
