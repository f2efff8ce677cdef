#include "raster/deflate/Adler32.h"

namespace Varno::Common::Deflate {

namespace {

constexpr uint32_t kModulus = 65521;
// Largest run of bytes whose sums cannot overflow 32 bits before the reduction.
constexpr size_t kMaxRun = 5552;

} // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) noexcept {
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    while (size > 0) {
        size_t run = size < kMaxRun ? size : kMaxRun;
        size -= run;
        // Sixteen bytes at a time: b grows by 16 × a plus the bytes weighted 16..1,
        // sums without a chain from byte to byte, so the adds run in parallel.
        while (run >= 16) {
            uint32_t plain = 0, weighted = 0;
            for (int i = 0; i < 16; ++i) {
                plain += data[i];
                weighted += uint32_t(16 - i) * data[i];
            }
            b += 16 * a + weighted;
            a += plain;
            data += 16;
            run -= 16;
        }
        while (run > 0) {
            a += *data++;
            b += a;
            --run;
        }
        a %= kModulus;
        b %= kModulus;
    }
    return (b << 16) | a;
}

} // namespace Varno::Common::Deflate
