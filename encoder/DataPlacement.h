#pragma once
// Data placement: the final codeword stream into the data cells of a
// version's layout, unmasked, once per symbol; every mask trial derives from
// it. The same cells as TMatrixUtil::PlaceDataBits fills before masking.

#include <cstdint>

#include "encoder/BitGrid.h"
#include "encoder/SymbolLayout.h"

namespace Varno::Common::QRCode::Fast {

// codewords: the 8 * total-codewords-bit stream of the layout's version as
// bytes. data receives it row by row, dataT transposed; the lines a later
// transposition or trial reads are cleared first, so neither needs clearing.
void PlaceStream(const TSymbolLayout& layout, const uint8_t* codewords, TBitGrid& data, TBitGrid& dataT) noexcept;

} // namespace Varno::Common::QRCode::Fast
