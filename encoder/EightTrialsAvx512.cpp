// The eight trials in 512-bit vectors; this file is compiled with
// -mavx512f -mavx512vpopcntdq and called only after a processor check.

#include <immintrin.h>

#include <bit>

#include "encoder/EightTrialLanes.h"
#include "encoder/EightTrials.h"

namespace Varno::Common::QRCode::Fast {
namespace {

struct TAvx512Popcount {
    using Word = TLanes;
    using Sum = TLanes;
    static constexpr bool StopsEarly = false; // eight trials end together
    static TLanes Count(TLanes v) noexcept {
        return std::bit_cast<TLanes>(_mm512_popcnt_epi64(std::bit_cast<__m512i>(v)));
    }
    static bool None(TLanes v) noexcept {
        const __m512i w = std::bit_cast<__m512i>(v);
        return _mm512_test_epi64_mask(w, w) == 0;
    }
};

} // namespace

void EightTrialPenaltiesAvx512(const TSymbolLayout& layout, const uint64_t* rowBase, const uint64_t* columnBase,
                               const TBitGrid& data, const TBitGrid& dataT, int32_t penalties[8]) noexcept {
    ScoreEightTrials<TAvx512Popcount>(layout, rowBase, columnBase, data, dataT, penalties);
}

} // namespace Varno::Common::QRCode::Fast
