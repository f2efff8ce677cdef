#pragma once
// Masking and mask choice: the eight trials of a placed stream (function
// cells, masked data, format word), their penalties on bit grids, and the
// mask of lowest penalty, the lower mask on ties; what TEncoder::SelectMask
// chooses over eight full matrices.

#include <cstdint>

#include "encoder/BitGrid.h"
#include "encoder/SymbolLayout.h"

namespace Varno::Common::QRCode::Fast {

// data, dataT: the stream placed unmasked (PlaceStream). trial and trialT
// are scratch grids. All eight trials are scored at once where the
// processor has vector lanes for it, else one after another. Raises only
// std::bad_alloc, when a level other than L lays its trial bases.
int32_t ChooseMask(const TSymbolLayout& layout, int32_t levelBits, const TBitGrid& data, const TBitGrid& dataT,
                   TBitGrid& trial, TBitGrid& trialT);

// Mask m's trial, rows (or, transposed, columns): from the layout's base at
// level L, else function cells, masked data and the format word.
void ComposeTrialOf(const TSymbolLayout& layout, int32_t levelBits, int32_t mask, bool transposed, const TBitGrid& data,
                    TBitGrid& out) noexcept;

} // namespace Varno::Common::QRCode::Fast
