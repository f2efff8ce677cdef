#pragma once
// The four mask penalty rules over bit grids, with word operations: every
// line is handled 64 cells at a time. They give exactly what TEncoder's
// RunPenalty, BlockPenalty, FinderLikePenalty and BalancePenalty give on the
// same cells. rows holds the symbol row by row, columns its transpose.

#include <cstdint>
#include <utility>
#include <vector>

#include "encoder/BitGrid.h"

namespace Varno::Common::QRCode::Fast {

int32_t GridRunPenalty(const TBitGrid& lines, int32_t side) noexcept;        // rule 1 along the lines
int32_t GridBlockPenalty(const TBitGrid& rows, int32_t side) noexcept;       // rule 2
int32_t GridFinderLikePenalty(const TBitGrid& lines, int32_t side) noexcept; // rule 3 along the lines
int32_t GridBalancePenalty(const TBitGrid& rows, int32_t side) noexcept;     // rule 4

// The whole penalty in two halves, so that a trial's columns need not be
// built once its rows already score too much: rules 1 to 3 along the rows
// with the count of dark cells, then rules 1 and 3 along the columns; each
// stops early at stopAt. Rule 4 is BalanceFromDark.
int32_t GridRowsPenalty(const TBitGrid& rows, int32_t side, int32_t stopAt, int32_t& dark) noexcept;
int32_t GridColumnsPenalty(const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept;
int32_t BalanceFromDark(int32_t dark, int32_t side) noexcept;

// The whole penalty; once the partial sum reaches stopAt it returns a value
// of at least stopAt without finishing (a trial that cannot win any more).
// On x86-64 it uses the POPCNT instruction when the processor has it.
int32_t GridMaskPenalty(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept;
// The same, counting bits with plain word operations on any processor.
int32_t GridMaskPenaltyPortable(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept;

// Every variant of GridMaskPenalty that this processor can run (portable,
// POPCNT), for tests that check each against the plain rules.
using TGridMaskPenalty = int32_t (*)(const TBitGrid&, const TBitGrid&, int32_t, int32_t) noexcept;
std::vector<std::pair<const char*, TGridMaskPenalty>> GridMaskPenaltyVariants();

} // namespace Varno::Common::QRCode::Fast
