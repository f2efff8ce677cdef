/*
 * Maps a picture format to the decoder that reads it and hands ownership to the caller; PNG has a
 * second entry that keeps the IPngDecoder interface.
 */
#include "raster/input/platform/posix/PosixDecoders.h"

#include "raster/input/BmpDecoder.h"

namespace Varno::Common::Raster {

std::unique_ptr<IPictureDecoder> CreatePlatformDecoder(TPlatformPicture format) {
    switch (format) {
    case TPlatformPicture::ppPng: return CreateLibPngDecoder();
    case TPlatformPicture::ppJpeg: return CreateLibJpegDecoder();
    case TPlatformPicture::ppGif: return CreateGifLibDecoder();
    case TPlatformPicture::ppTiff: return CreateLibTiffDecoder();
    // Leaves the switch for the return below, which also serves values outside the enumerators.
    case TPlatformPicture::ppBitmap: break;
    }
    // BMP has no system library on Linux: our own reader.
    return std::make_unique<TBmpDecoder>();
}

std::unique_ptr<IPngDecoder> CreatePlatformPngDecoder() { return CreateLibPngDecoder(); }

} // namespace Varno::Common::Raster
