#pragma once
// The Linux decoders behind CreatePlatformDecoder: libpng, libjpeg-turbo,
// giflib and libtiff, each read through the caller's stream (no temporary
// file, no mapping) and kept within the picture limits of PictureLimits.h.
// Their libraries' own messages go into the errors they raise, never to
// standard error.

#include <memory>

#include "raster/input/PlatformDecoders.h"

namespace Varno::Common::Raster {

std::unique_ptr<IPngDecoder> CreateLibPngDecoder();
std::unique_ptr<IPictureDecoder> CreateLibJpegDecoder();
std::unique_ptr<IPictureDecoder> CreateGifLibDecoder();
std::unique_ptr<IPictureDecoder> CreateLibTiffDecoder();

} // namespace Varno::Common::Raster
