// GridMaskPenalty for x86 processors with the POPCNT instruction; this file
// is compiled with -mpopcnt and called only after a processor check.

#include "encoder/BitGridPenaltyLines.h"

namespace Varno::Common::QRCode::Fast {

int32_t GridMaskPenaltyPopcnt(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
    return WholePenalty<THardwarePopcount>(rows, columns, side, stopAt);
}

int32_t GridRowsPenaltyPopcnt(const TBitGrid& rows, int32_t side, int32_t stopAt, int32_t& dark) noexcept {
    return RowsPenalty<THardwarePopcount>(TGridLines{rows}, side, stopAt, dark);
}

int32_t GridColumnsPenaltyPopcnt(const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
    return ColumnsPenalty<THardwarePopcount>(TGridLines{columns}, side, stopAt);
}

} // namespace Varno::Common::QRCode::Fast
