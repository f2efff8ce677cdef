#pragma once
// SavePNG's picture: the symbol scaled row by row (ModuleScaler.h) straight
// into the PNG writer, so a PNG needs no Size x Size pane: the same pixels as
// the raster of TQRCodeRaster::Generate written by SavePNGImageToStream, in
// memory of a few rows, and each module row filtered and compressed once.

#include <cstdint>

#include "foundation/streams/Stream.h"
#include "generator/QCodeGenerator.h"
#include "raster/png/PngChunkWriter.h"

namespace QRCodeGenerator {

// grid must be drawable at Size (CheckDrawable); colours as for Generate;
// chunks: those after IHDR (pHYs, tRNS), none by default.
void WriteQRCodePng(Varno::Common::Streams::TStream& stream, const TModuleGrid& grid, int32_t Size, int32_t Color,
                    int32_t BackgroundColor, const Varno::Common::Raster::Png::TPngChunks& chunks = {});

} // namespace QRCodeGenerator
