// The eight trials in the lanes of 512-bit vectors; this file is compiled
// with -mavx512f -mavx512vpopcntdq and called only after a processor check.

#include <immintrin.h>

#include <bit>
#include <climits>
#include <cstring>

#include "encoder/fast/BitGridPenaltyLines.h"
#include "encoder/fast/EightTrials.h"

namespace Varno::Common::QRCode::Fast {
namespace {

using TLanes = uint64_t __attribute__((vector_size(64)));

struct TLanePopcount {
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

// Line y of the eight trials: the layout's base lanes XOR the placed data bits.
struct TTrialLines {
    const uint64_t* Base;
    const TBitGrid& Data;
    template <int K>
    const TLanes* Get(int32_t y, TLanes* scratch) const noexcept {
        for (int j = 0; j < K; ++j) {
            TLanes base;
            std::memcpy(&base, Base + 8 * (y * K + j), sizeof base);
            scratch[j] = base ^ Data.Line[y][j];
        }
        return scratch;
    }
};

} // namespace

void EightTrialPenaltiesAvx512(const TSymbolLayout& layout, const TBitGrid& data, const TBitGrid& dataT,
                               int32_t penalties[8]) noexcept {
    const int32_t side = layout.Side;
    TLanes dark{};
    const TLanes rows = RowsPenalty<TLanePopcount>(TTrialLines{layout.BaseLanes(0), data}, side, INT_MAX, dark);
    const TLanes columns = ColumnsPenalty<TLanePopcount>(TTrialLines{layout.BaseLanes(1), dataT}, side, INT_MAX);
    for (int32_t m = 0; m < 8; ++m)
        penalties[m] = static_cast<int32_t>(rows[m] + columns[m]) + BalanceOf(static_cast<int32_t>(dark[m]), side);
}

} // namespace Varno::Common::QRCode::Fast
