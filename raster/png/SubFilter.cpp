#include "raster/png/SubFilter.h"

namespace Varno::Common::Raster::Png {

void FilterSubRGB(const uint8_t* bgr, int32_t width, uint8_t* out) noexcept {
    out[0] = 1;
    uint8_t* o = out + 1;
    uint8_t r0 = 0, g0 = 0, b0 = 0;
    for (int32_t x = 0; x < width; ++x, bgr += 3, o += 3) {
        const uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
        o[0] = static_cast<uint8_t>(r - r0);
        o[1] = static_cast<uint8_t>(g - g0);
        o[2] = static_cast<uint8_t>(b - b0);
        r0 = r;
        g0 = g;
        b0 = b;
    }
}

void FilterSubRGBA(const uint8_t* bgr, const uint8_t* alphaBgr, int32_t width, uint8_t* out) noexcept {
    out[0] = 1;
    uint8_t* o = out + 1;
    uint8_t r0 = 0, g0 = 0, b0 = 0, a0 = 0;
    for (int32_t x = 0; x < width; ++x, bgr += 3, alphaBgr += 3, o += 4) {
        const uint8_t b = bgr[0], g = bgr[1], r = bgr[2];
        const uint8_t a = static_cast<uint8_t>((unsigned{alphaBgr[0]} + alphaBgr[1] + alphaBgr[2]) / 3);
        o[0] = static_cast<uint8_t>(r - r0);
        o[1] = static_cast<uint8_t>(g - g0);
        o[2] = static_cast<uint8_t>(b - b0);
        o[3] = static_cast<uint8_t>(a - a0);
        r0 = r;
        g0 = g;
        b0 = b;
        a0 = a;
    }
}

} // namespace Varno::Common::Raster::Png
