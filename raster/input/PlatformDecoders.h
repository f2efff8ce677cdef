#pragma once
// The target's own picture decoders, as LoadFromStream asks for them. Each
// target brings its own (Linux: libpng, libjpeg-turbo, giflib, libtiff and
// our BMP reader; Windows: the Windows Imaging Component); the icon reader
// and the WebP binding are the program's own and the same on both. All of
// them are IPictureDecoder (raster/decoding/PictureDecoder.h).

#include <cstdint>
#include <memory>
#include <string>

#include "raster/decoding/PictureDecoder.h"

namespace Varno::Common::Raster {

// The PNG decoder also hands out its rows, for the colour types that carry
// alpha or that the raster copies directly.
class IPngDecoder : public IPictureDecoder {
public:
    // The PNG colour type of the file: 0 grey, 2 colour, 3 palette, 4 grey + alpha, 6 colour + alpha.
    virtual int32_t GetColorType() const = 0;
    // Picture row y (0 = top) as 8-bit samples: blue, green, red per pixel for
    // colour types 2 and 6, one grey byte per pixel for 0 and 4. Rows past a
    // failure are zero.
    virtual const uint8_t* ColorRow(int32_t y) const = 0;
    // The alpha samples of row y, one byte per pixel (colour types 4 and 6 only).
    virtual const uint8_t* AlphaRow(int32_t y) const = 0;
};

enum class TPlatformPicture { ppBitmap, ppPng, ppJpeg, ppGif, ppTiff };

// The target's decoder of a format; one implementation per target under
// raster/input/platform/. Never null; raises only for lack of memory.
std::unique_ptr<IPictureDecoder> CreatePlatformDecoder(TPlatformPicture format);
std::unique_ptr<IPngDecoder> CreatePlatformPngDecoder();

// The title of the debug message for a partial decode ("Bitmap.Load error", ...).
const char* PartialDecodeTitle(TPlatformPicture format);

} // namespace Varno::Common::Raster
