#pragma once
// PNG filter type 1 (Sub) over pane rows: the pane stores blue, green, red;
// the PNG carries red, green, blue (and alpha), each byte minus the same byte
// of the pixel to its left (0 left of the first pixel).

#include <cstdint>

namespace Varno::Common::Raster::Png {

// out receives 1 + 3 x width bytes: the filter byte 1, then the filtered RGB samples.
void FilterSubRGB(const uint8_t* bgr, int32_t width, uint8_t* out) noexcept;
// out receives 1 + 4 x width bytes; alpha of pixel x = (sum of the three bytes of alphaBgr's pixel x) / 3.
void FilterSubRGBA(const uint8_t* bgr, const uint8_t* alphaBgr, int32_t width, uint8_t* out) noexcept;

} // namespace Varno::Common::Raster::Png
