#pragma once
// SVG and EPS pictures of a generator's current settings, for the Linux
// interfaces (C API, tool, Python): made in the order SaveBitmap and SavePNG
// keep, the picture first, so that a failure never opens the destination.

#include "generator/Destination.h"
#include "generator/QCodeGenerator.h"

namespace QRCodeGenerator {

enum class TVectorFormat { Svg, Eps };

// Size, Color and BackgroundColor as the raster pictures take them. Raises
// what the PNG raises for the same settings, in the same order.
void SaveVectorPicture(const TQCodeGenerator& generator, TVectorFormat format, IDestination& destination);

} // namespace QRCodeGenerator
