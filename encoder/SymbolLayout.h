#pragma once
// What every symbol of one version shares, worked out once per version and
// process (thread-safe, immutable afterwards): the function patterns with
// the version information, the data cells, the order in which the codeword
// bits fill them, and where the format word goes. Also the eight data masks
// as bit grids, the same for every version (a mask depends on (X, Y) only).
// The cells come from FunctionPatterns, not from TMatrixUtil: a grid built
// from a layout must equal TMatrixUtil::BuildMatrix cell for cell, and the
// tests check that it does.

#include <cstdint>
#include <mutex>
#include <vector>

#include "encoder/BitGrid.h"

namespace Varno::Common::QRCode::Fast {

// Streams up to this many bits are placed into the row and the column grid
// directly; longer ones are placed into the rows and transposed in blocks.
constexpr int32_t DirectPlacementBits = 1200;

struct TSymbolLayout {
    int32_t Version = 0;
    int32_t Side = 0;
    TBitGrid Function;  // values of the function cells; format and data cells 0
    TBitGrid FunctionT; // the same, transposed
    TBitGrid DataCells; // 1 for every cell that carries data (remainder cells included)
    TBitGrid DataCellsT;
    // For stream bit i (i < 8 * total codewords): y * 192 + x of its cell,
    // that is the bit's position in TBitGrid::Line read as one flat array.
    std::vector<uint16_t> Order;
    // The same positions in the transposed grid (x * 192 + y), for short streams
    // that are placed into both grids at once; empty for long ones.
    std::vector<uint16_t> OrderT;
    // Codeword c's eight bits, when they run down or up one column pair in
    // its zigzag (as most do; not those that a function pattern or the turn at
    // a pair's end breaks up): where they go as whole words, so that a
    // codeword is placed with a few word operations instead of bit by bit.
    // Even blocks fill four rows, right then left cell; odd ones start in the
    // left cell and so touch five rows, the first and last one half.
    struct TCodewordBlock {
        bool Whole = false;
        bool Odd = false;
        bool Upwards = false;     // the rows, in the order the bits fill them, go up
        uint8_t RowShift = 0;     // the left column's bit in a row word
        uint8_t ColumnShift[2]{}; // the top row's bit in the right and the left column's word
        uint16_t RowWord[5]{};    // flat TBitGrid word of each row, in filling order
        uint16_t ColumnWord[2]{}; // flat word of the right and the left column in the transposed grid
    };
    std::vector<TCodewordBlock> Blocks; // one per codeword
    // Format bit i goes to (FormatX[i][c], FormatY[i][c]) for both copies c.
    uint8_t FormatX[15][2];
    uint8_t FormatY[15][2];
    // The dark format cells of level bits 0 .. 3 and each mask, as words to OR
    // into TBitGrid::Line read flat: [level bits][mask][0 rows, 1 columns].
    struct TFormatPatch {
        uint32_t Word;
        uint64_t Bits;
    };
    std::vector<TFormatPatch> FormatPatches[4][8][2];
    // For each mask, what a trial holds where the data bits are 0 (function
    // cells, format word, masked empty data cells), Words() words per line
    // for Side lines, rows then columns. A trial is this XOR the placed data
    // bits. The eight masks' words lie side by side, so that eight trials can
    // be scored at once: [0 rows, 1 columns][line][word][mask]. TrialBase is
    // level L's (bits 01), the system's own level, laid with the layout; the
    // other levels' are laid on first use.
    std::vector<uint64_t> TrialBase;
    int32_t Words() const noexcept { return WordsForSide(Side); }
    // Level L's eight masks' words of line 0, word 0; line y, word j is 8 * (y * Words() + j) further.
    const uint64_t* BaseLanes(int32_t columns) const noexcept {
        return TrialBase.data() + static_cast<size_t>(8 * columns * Side * Words());
    }
    // The same for the level bits 0 .. 3.
    const uint64_t* BaseLanes(int32_t levelBits, int32_t columns) const;
    uint64_t BaseWord(int32_t mask, int32_t columns, int32_t line, int32_t word) const noexcept {
        return BaseLanes(columns)[8 * (line * Words() + word) + mask];
    }

    mutable std::once_flag OtherBaseOnce[4];
    mutable std::vector<uint64_t> OtherBase[4]; // by level bits; [1] stays empty
};

const TSymbolLayout& SymbolLayout(int32_t version);

// Mask m's inverted cells, row by row (rows) and transposed (columns).
const TBitGrid& MaskRows(int32_t mask);
const TBitGrid& MaskColumns(int32_t mask);

// ComputeFormatWord for the level bits and mask, from a table for the level
// bits 0 .. 3 (bit 0 is the one that goes to (8, 0)).
uint32_t FormatWord(int32_t levelBits, int32_t mask);

} // namespace Varno::Common::QRCode::Fast
