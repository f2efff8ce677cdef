#include "raster/png/SubFilter.h"

#include <algorithm>
#include <cstring>

namespace Varno::Common::Raster::Png {

namespace {

uint64_t Load64(const uint8_t* p) noexcept {
    uint64_t value;
    std::memcpy(&value, p, 8);
    return value;
}

// Whether the 24 bytes at a and b are equal, in three word compares.
bool Equal24(const uint8_t* a, const uint8_t* b) noexcept {
    return ((Load64(a) ^ Load64(b)) | (Load64(a + 8) ^ Load64(b + 8)) | (Load64(a + 16) ^ Load64(b + 16))) == 0;
}

} // namespace

void FilterSubRGB(const uint8_t* bgr, int32_t width, uint8_t* out) noexcept {
    out[0] = 1;
    if (width <= 0) return;
    uint8_t* o = out + 1;
    o[0] = bgr[2];
    o[1] = bgr[1];
    o[2] = bgr[0];
    int32_t x = 1;
    while (x < width) {
        // Eight pixels equal to their left neighbours (a run, as in two-colour
        // pictures) filter to 24 zero bytes, whatever the channel order.
        if (x + 8 <= width && Equal24(bgr + 3 * x, bgr + 3 * x - 3)) {
            std::memset(o + 3 * x, 0, 24);
            x += 8;
            continue;
        }
        for (const int32_t end = std::min(x + 8, width); x < end; ++x) {
            const uint8_t* p = bgr + 3 * x;
            uint8_t* q = o + 3 * x;
            q[0] = static_cast<uint8_t>(p[2] - p[-1]);
            q[1] = static_cast<uint8_t>(p[1] - p[-2]);
            q[2] = static_cast<uint8_t>(p[0] - p[-3]);
        }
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
