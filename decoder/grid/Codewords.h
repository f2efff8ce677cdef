#pragma once
// The codewords of a grid: the data cells unmasked and read in their placement
// order (the encoder's own zigzag from SymbolLayout), then taken apart into
// the blocks of the version and level, with the error-correction codewords of
// each block behind its data.

#include <cstdint>

#include "decoder/DecoderTypes.h"

namespace Varno::Common::QRDecoder::Grid {

// The most codewords a symbol has (version 40) and the most data codewords.
constexpr int32_t MaxCodewords = 3706;
constexpr int32_t MaxDataCodewords = 2956;

// The codeword stream of a grid of the version's side under the mask, as
// placed: stream[i] the i-th codeword, unsure[i] 1 when one of its cells is
// unsure in the grid (0 everywhere when the grid marks none). Both hold the
// version's total codewords. The version's layout is made on first use
// (std::bad_alloc may pass).
void ReadStream(const TModuleGrid& grid, int32_t version, int32_t mask, uint8_t* stream, uint8_t* unsure);

// How a version's codewords split into blocks at one level (ordinal L 0 .. H 3).
struct TBlockShape {
    int32_t Blocks = 0;      // short blocks first, then the long ones
    int32_t ShortBlocks = 0; // blocks of ShortData data codewords; the others have one more
    int32_t ShortData = 0;
    int32_t EC = 0; // error-correction codewords of every block
    int32_t TotalData = 0;
    int32_t DataOf(int32_t block) const noexcept { return block < ShortBlocks ? ShortData : ShortData + 1; }
};
TBlockShape BlockShape(int32_t version, int32_t level) noexcept;

// Block b of the interleaved stream: its data codewords then its EC codewords
// into out (DataOf(b) + EC bytes), the same for the unsure marks.
void GatherBlock(const TBlockShape& shape, int32_t b, const uint8_t* stream, const uint8_t* unsure, uint8_t* out,
                 uint8_t* outUnsure) noexcept;

} // namespace Varno::Common::QRDecoder::Grid
