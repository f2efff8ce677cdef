#pragma once
// The fixed cells of one version, laid out from the symbol's geometry for
// SymbolLayout: finder patterns with their separators, timing patterns,
// alignment patterns, the dark module and, from version 7 on, the version
// information; the two copies of the format information are reserved, their
// values depend on the level and the mask. Also the format and version words
// and the eight mask conditions. TMatrixUtil and TMaskUtil make the same cells
// step by step; the tests compare the two.

#include <cstdint>

#include "encoder/BitGrid.h"

namespace Varno::Common::QRCode::Fast {

struct TFunctionPatterns {
    TBitGrid Dark;     // the dark fixed cells; format cells are 0
    TBitGrid Reserved; // every fixed cell and every format cell; the rest carry data
};

// version 1 .. 40. Lines beyond the side stay 0.
void LayFunctionPatterns(int32_t version, TFunctionPatterns& out) noexcept;

// Format bit i goes to (FormatX(i, c, side), FormatY(i, c, side)) for both copies c (0 top left, 1 the other).
int32_t FormatX(int32_t i, int32_t copy, int32_t side) noexcept;
int32_t FormatY(int32_t i, int32_t copy, int32_t side) noexcept;

// The 15-bit format word for the level bits and mask, BCH(15, 5) with its
// mask applied; bit 0 goes to (8, 0).
uint32_t ComputeFormatWord(int32_t levelBits, int32_t mask) noexcept;
// The 18-bit version word, BCH(18, 6); bit 3i + j goes to (i, side - 11 + j) and (side - 11 + j, i).
uint32_t ComputeVersionWord(int32_t version) noexcept;

// True where mask 0 .. 7 inverts the data cell at column x, row y.
bool MaskInverts(int32_t mask, int32_t x, int32_t y) noexcept;

} // namespace Varno::Common::QRCode::Fast
