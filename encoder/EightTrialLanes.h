#pragma once
// The body of the eight-trials-at-once scoring, for the files that compile it
// with their own instruction set (EightTrialsAvx512.cpp, EightTrialsAvx2.cpp):
// each gives the lane type's population count, the rest is shared.

#include <climits>
#include <cstring>

#include "encoder/BitGridPenaltyLines.h"
#include "encoder/SymbolLayout.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// Eight 64-bit words, lane m for mask m's trial.
using TLanes = uint64_t __attribute__((vector_size(64)));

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

// P: a counting policy over TLanes (Word and Sum TLanes, StopsEarly false).
template <class P>
void ScoreEightTrials(const TSymbolLayout& layout, const uint64_t* rowBase, const uint64_t* columnBase,
                      const TBitGrid& data, const TBitGrid& dataT, int32_t penalties[8]) noexcept {
    const int32_t side = layout.Side;
    TLanes dark{};
    const TLanes rows = RowsPenalty<P>(TTrialLines{rowBase, data}, side, INT_MAX, dark);
    const TLanes columns = ColumnsPenalty<P>(TTrialLines{columnBase, dataT}, side, INT_MAX);
    for (int32_t m = 0; m < 8; ++m)
        penalties[m] = static_cast<int32_t>(rows[m] + columns[m]) + BalanceOf(static_cast<int32_t>(dark[m]), side);
}

} // namespace
} // namespace Varno::Common::QRCode::Fast
