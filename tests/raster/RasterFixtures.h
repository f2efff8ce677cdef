/*
 * Reads and writes pane memory directly: U32 and U16 take header fields at byte offsets, PixelAt
 * and SetPixel reach a pixel through PaneRow, and FillDistinct paints a whole pane with the
 * colours of Distinct. None of them checks offsets or coordinates.
 */
#pragma once
// Small helpers for raster tests: reading header fields and pixels of a pane.

#include <cstdint>
#include <cstring>

#include "raster/Raster.h"

namespace Testing {

inline uint32_t U32(const void* block, size_t offset) {
    uint32_t value;
    // memcpy, as header offsets such as 2 and 10 are not aligned for four bytes. The value comes
    // in the byte order of the machine.
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, 4);
    return value;
}
inline uint16_t U16(const void* block, size_t offset) {
    uint16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, 2);
    return value;
}

// Members stand in memory order, so braces list blue first: red is {0, 0, 0xFF}.
struct TBgr {
    uint8_t B, G, R;
    bool operator==(const TBgr&) const = default;
};

inline TBgr PixelAt(const Varno::Common::Raster::TRaster& raster, Varno::Common::Raster::TRasterPane pane, int32_t x,
                    int32_t y) {
    const uint8_t* p = raster.PaneRow(pane, y) + 3 * x;
    return {p[0], p[1], p[2]};
}

inline void SetPixel(Varno::Common::Raster::TRaster& raster, Varno::Common::Raster::TRasterPane pane, int32_t x,
                     int32_t y, TBgr color) {
    uint8_t* p = raster.PaneRow(pane, y) + 3 * x;
    p[0] = color.B;
    p[1] = color.G;
    p[2] = color.R;
}

// Every pixel gets a colour of its own, derived from its position and seed.
inline TBgr Distinct(int32_t x, int32_t y, uint32_t seed = 0) {
    // Products wrap modulo 2^32 and the low 24 bits become the colour: x 1, y 0, seed 0 gives
    // 0x0466F45D, so B 0x5D, G 0xF4, R 0x66.
    const uint32_t h =
        (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^ (seed * 83492791u);
    return {static_cast<uint8_t>(h), static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(h >> 16)};
}

inline void FillDistinct(Varno::Common::Raster::TRaster& raster, Varno::Common::Raster::TRasterPane pane,
                         uint32_t seed = 0) {
    for (int32_t y = 0; y < raster.GetHeight(); ++y)
        for (int32_t x = 0; x < raster.GetWidth(); ++x) SetPixel(raster, pane, x, y, Distinct(x, y, seed));
}

} // namespace Testing
