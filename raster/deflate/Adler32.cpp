#include "raster/deflate/Adler32.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Varno::Common::Deflate {

namespace {

constexpr uint32_t kModulus = 65521;
constexpr size_t kLanes = 16;

// Over n = 16 m bytes x_k: a' = a + Σ x_k and b' = b + n a + Σ (n - k) x_k.
// With k = 16 j + i, n - k = 16 (m - 1 - j) + (16 - i), so the weighted sum is
// 16 × (sum over blocks of the bytes of all earlier blocks) + Σ_i (16 - i) x_i
// summed block by block. Both parts need no chain from byte to byte.
inline void Finish(uint64_t& a, uint64_t& b, uint64_t n, uint64_t sum, uint64_t earlier, uint64_t weighted) {
    b = (b + n * a + kLanes * earlier + weighted) % kModulus;
    a = (a + sum) % kModulus;
}

inline uint32_t Tail(uint64_t a, uint64_t b, const uint8_t* data, size_t size) {
    for (; size > 0; --size) {
        a += *data++;
        b += a;
    }
    return uint32_t((b % kModulus) << 16 | (a % kModulus));
}

} // namespace

uint32_t Adler32Portable(uint32_t adler, const uint8_t* data, size_t size) noexcept {
    // Blocks per reduction: the lane sums stay within 32 bits (255 × 4096² / 2 < 2^32).
    constexpr size_t kMaxBlocks = 4096;
    uint64_t a = adler & 0xFFFF;
    uint64_t b = adler >> 16;
    while (size >= kLanes) {
        const size_t blocks = size / kLanes < kMaxBlocks ? size / kLanes : kMaxBlocks;
        uint32_t column[kLanes] = {};
        uint32_t earlier[kLanes] = {};
        for (size_t j = 0; j < blocks; ++j, data += kLanes) {
            for (size_t i = 0; i < kLanes; ++i) {
                earlier[i] += column[i];
                column[i] += data[i];
            }
        }
        uint64_t sum = 0, weighted = 0, earlierSum = 0;
        for (size_t i = 0; i < kLanes; ++i) {
            sum += column[i];
            weighted += uint64_t(kLanes - i) * column[i];
            earlierSum += earlier[i];
        }
        Finish(a, b, blocks * kLanes, sum, earlierSum, weighted);
        size -= blocks * kLanes;
    }
    return Tail(a, b, data, size);
}

#if defined(__SSE2__)

namespace {

inline uint64_t HorizontalSum32(__m128i v) {
    alignas(16) uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    return uint64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}

} // namespace

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) noexcept {
    // Blocks per reduction: a byte-sum lane grows by at most 8 × 255 per block,
    // the lane of earlier sums by at most 2040 m² / 2 < 2^32 for m = 1024.
    constexpr size_t kMaxBlocks = 1024;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    uint64_t a = adler & 0xFFFF;
    uint64_t b = adler >> 16;
    while (size >= kLanes) {
        const size_t blocks = size / kLanes < kMaxBlocks ? size / kLanes : kMaxBlocks;
        __m128i sum = zero, earlier = zero, weighted = zero;
        for (size_t j = 0; j < blocks; ++j, data += kLanes) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
            earlier = _mm_add_epi32(earlier, sum);
            sum = _mm_add_epi32(sum, _mm_sad_epu8(x, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(x, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(x, zero), weightsHigh));
        }
        Finish(a, b, blocks * kLanes, HorizontalSum32(sum), HorizontalSum32(earlier), HorizontalSum32(weighted));
        size -= blocks * kLanes;
    }
    return Tail(a, b, data, size);
}

#else

uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) noexcept {
    return Adler32Portable(adler, data, size);
}

#endif

// Count blocks add count·S to a and count·size·a + count·T +
// size·S·count(count-1)/2 to b.
uint32_t Adler32OfRepeats(uint32_t adler, uint32_t sums, size_t size, uint64_t count) noexcept {
    const uint64_t s = sums & 0xFFFF, t = sums >> 16;
    const uint64_t q = count % kModulus, d = size % kModulus;
    // count(count-1)/2 taken modulo first: the product would overflow for huge counts.
    const uint64_t pairs = (count % 2 == 0 ? (count / 2) % kModulus * ((count + kModulus - 1) % kModulus)
                                           : (count % kModulus) * (((count - 1) / 2) % kModulus)) %
                           kModulus;
    const uint64_t a = adler & 0xFFFF, b = adler >> 16;
    const uint64_t a2 = (a + q * s) % kModulus;
    const uint64_t b2 = (b + q * d % kModulus * a + q * t + d * s % kModulus * pairs) % kModulus;
    return uint32_t(b2 << 16 | a2);
}

// a grew by S, b by size·a + T.
uint32_t Adler32SumsBetween(uint32_t before, uint32_t after, size_t size) noexcept {
    const uint64_t a0 = before & 0xFFFF, b0 = before >> 16, a1 = after & 0xFFFF, b1 = after >> 16;
    const uint64_t s = (a1 + kModulus - a0) % kModulus;
    const uint64_t t = (b1 + kModulus - b0 + kModulus - size % kModulus * a0 % kModulus) % kModulus;
    return uint32_t(t << 16 | s);
}

} // namespace Varno::Common::Deflate
