#include "raster/png/SubFilter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__GNUC__)
#include <tmmintrin.h>
#define TESSERA_SUB_FILTER_SSSE3 1
#endif

namespace Varno::Common::Raster::Png {

#if defined(__SSE2__)

namespace {

// Output byte j (channel j % 3, RGB order) of a pixel is D(j + 2), D(j) or
// D(j - 2), where D(i) = bgr[i] - bgr[i - 3] in the pane's BGR order: three
// shifted differences, merged by the lanes' channel. kChannelMasks[p][c]
// selects the lanes of channel c in a block of 16 bytes starting at a byte
// whose channel is p.
struct TChannelMasks {
    uint8_t Lanes[3][3][16];
};

constexpr TChannelMasks MakeChannelMasks() noexcept {
    TChannelMasks masks{};
    for (int phase = 0; phase < 3; ++phase)
        for (int lane = 0; lane < 16; ++lane) masks.Lanes[phase][(phase + lane) % 3][lane] = 0xFF;
    return masks;
}

constexpr TChannelMasks kChannelMasks = MakeChannelMasks();

inline __m128i Load(const uint8_t* p) noexcept { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline __m128i Mask(int phase, int channel) noexcept {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kChannelMasks.Lanes[phase][channel]));
}

void FilterSubRGBSse2(const uint8_t* bgr, int32_t width, uint8_t* out) noexcept {
    out[0] = 1;
    if (width <= 0) return;
    uint8_t* o = out + 1;
    const auto bytes = static_cast<size_t>(width) * 3;
    // Pixels 0 and 1 one by one: the blocks read 5 bytes to the left of their first byte.
    size_t j = bytes < 6 ? bytes : 6;
    for (size_t x = 0; x < j / 3; ++x) {
        o[3 * x] = static_cast<uint8_t>(bgr[3 * x + 2] - (x > 0 ? bgr[3 * x - 1] : 0));
        o[3 * x + 1] = static_cast<uint8_t>(bgr[3 * x + 1] - (x > 0 ? bgr[3 * x - 2] : 0));
        o[3 * x + 2] = static_cast<uint8_t>(bgr[3 * x] - (x > 0 ? bgr[3 * x - 3] : 0));
    }
    // Blocks of 16 output bytes, reading up to 2 bytes past their end.
    for (int phase = 0; j + 18 <= bytes; j += 16, phase = (phase + 1) % 3) {
        const uint8_t* p = bgr + j;
        const __m128i ahead = _mm_sub_epi8(Load(p + 2), Load(p - 1));
        const __m128i same = _mm_sub_epi8(Load(p), Load(p - 3));
        const __m128i behind = _mm_sub_epi8(Load(p - 2), Load(p - 5));
        const __m128i merged =
            _mm_or_si128(_mm_or_si128(_mm_and_si128(ahead, Mask(phase, 0)), _mm_and_si128(same, Mask(phase, 1))),
                         _mm_and_si128(behind, Mask(phase, 2)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), merged);
    }
    for (; j < bytes; ++j) {
        const size_t i = j + 2 - 2 * (j % 3);
        o[j] = static_cast<uint8_t>(bgr[i] - bgr[i - 3]);
    }
}

#if defined(TESSERA_SUB_FILTER_SSSE3)

// With a byte shuffle: the differences of five pixels at once, each pixel's
// three bytes then put in the opposite order.
__attribute__((target("ssse3"))) void FilterSubRGBSsse3(const uint8_t* bgr, int32_t width, uint8_t* out) noexcept {
    out[0] = 1;
    if (width <= 0) return;
    uint8_t* o = out + 1;
    const auto bytes = static_cast<size_t>(width) * 3;
    o[0] = bgr[2];
    o[1] = bgr[1];
    o[2] = bgr[0];
    const __m128i reverse = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, -1);
    size_t j = 3;
    // 16 bytes read and written per block of 15: the 16th is the next block's first.
    for (; j + 16 <= bytes; j += 15) {
        const __m128i difference = _mm_sub_epi8(Load(bgr + j), Load(bgr + j - 3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + j), _mm_shuffle_epi8(difference, reverse));
    }
    for (; j < bytes; ++j) {
        const size_t i = j + 2 - 2 * (j % 3);
        o[j] = static_cast<uint8_t>(bgr[i] - bgr[i - 3]);
    }
}

bool HasSsse3() noexcept {
    // Asked once; the processor's features are read first, in case this runs
    // before the run-time's own start-up code has read them.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3") != 0);
    return has;
}

#endif

} // namespace

void FilterSubRGB(const uint8_t* bgr, int32_t width, uint8_t* out) noexcept {
#if defined(TESSERA_SUB_FILTER_SSSE3)
    if (HasSsse3()) {
        FilterSubRGBSsse3(bgr, width, out);
        return;
    }
#endif
    FilterSubRGBSse2(bgr, width, out);
}

#else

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

#endif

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
