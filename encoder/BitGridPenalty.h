#pragma once
// The four mask penalty rules over bit grids, with word operations: every
// line is handled 64 cells at a time. They give exactly what TEncoder's
// RunPenalty, BlockPenalty, FinderLikePenalty and BalancePenalty give on the
// same cells. rows holds the symbol row by row, columns its transpose.

#include <cstdint>

#include "encoder/BitGrid.h"

namespace Varno::Common::QRCode::Detail {

int32_t GridRunPenalty(const TBitGrid& lines, int32_t side) noexcept;         // rule 1 along the lines
int32_t GridBlockPenalty(const TBitGrid& rows, int32_t side) noexcept;        // rule 2
int32_t GridFinderLikePenalty(const TBitGrid& lines, int32_t side) noexcept;  // rule 3 along the lines
int32_t GridBalancePenalty(const TBitGrid& rows, int32_t side) noexcept;      // rule 4

// The whole penalty; once the partial sum reaches stopAt it returns a value
// of at least stopAt without finishing (a trial that cannot win any more).
int32_t GridMaskPenalty(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept;

} // namespace Varno::Common::QRCode::Detail
