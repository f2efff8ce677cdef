// The eight trials in pairs of 256-bit vectors; this file is compiled with
// -mavx2 and called only after a processor check. AVX2 has no population
// count of its own: each byte's comes from a 16-entry table of nibbles, and
// a sum of absolute differences adds the eight bytes of each lane.

#include <immintrin.h>

#include <bit>

#include "encoder/EightTrialLanes.h"
#include "encoder/EightTrials.h"

namespace Varno::Common::QRCode::Fast {
namespace {

struct THalves {
    __m256i Low, High;
};

inline __m256i CountHalf(__m256i v) noexcept {
    const __m256i nibbles = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0, 1, 1, 2, 1, 2, 2, 3, 1,
                                             2, 2, 3, 2, 3, 3, 4);
    const __m256i low = _mm256_set1_epi8(0x0F);
    const __m256i bytes = _mm256_add_epi8(_mm256_shuffle_epi8(nibbles, _mm256_and_si256(v, low)),
                                          _mm256_shuffle_epi8(nibbles, _mm256_and_si256(_mm256_srli_epi64(v, 4), low)));
    return _mm256_sad_epu8(bytes, _mm256_setzero_si256());
}

struct TAvx2Popcount {
    using Word = TLanes;
    using Sum = TLanes;
    static constexpr bool StopsEarly = false; // eight trials end together
    static TLanes Count(TLanes v) noexcept {
        const THalves h = std::bit_cast<THalves>(v);
        return std::bit_cast<TLanes>(THalves{CountHalf(h.Low), CountHalf(h.High)});
    }
    static bool None(TLanes v) noexcept {
        const THalves h = std::bit_cast<THalves>(v);
        const __m256i any = _mm256_or_si256(h.Low, h.High);
        return _mm256_testz_si256(any, any) != 0;
    }
};

} // namespace

void EightTrialPenaltiesAvx2(const TSymbolLayout& layout, const uint64_t* rowBase, const uint64_t* columnBase,
                             const TBitGrid& data, const TBitGrid& dataT, int32_t penalties[8]) noexcept {
    ScoreEightTrials<TAvx2Popcount>(layout, rowBase, columnBase, data, dataT, penalties);
}

} // namespace Varno::Common::QRCode::Fast
