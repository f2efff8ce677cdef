#include "encoder/DataPlacement.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// What a block's rows and columns take of a codeword (bit b is the byte's
// bit 7 - b): row k's right cell as value 2, its left cell as value 1, at the
// left column's bit; each column's four bits at its top row's bit, with the
// rows going down [0] or up [1]. Even blocks: row k holds bits 2k (right) and
// 2k + 1 (left). Odd blocks: bits 2k - 1 (right) and 2k (left) where they exist.
struct TBlockTables {
    uint8_t Row[2][256][5];       // [odd][byte][row in filling order]
    uint8_t Column[2][2][2][256]; // [odd][up][0 right, 1 left][byte]
    constexpr TBlockTables() : Row{}, Column{} {
        for (int32_t odd = 0; odd < 2; ++odd)
            for (int32_t v = 0; v < 256; ++v) {
                int32_t seen[2] = {0, 0}; // bits so far in the right and the left column
                for (int32_t b = 0; b < 8; ++b) {
                    const int32_t bit = (v >> (7 - b)) & 1;
                    const int32_t row = odd ? (b + 1) / 2 : b / 2;
                    const int32_t left = odd ? (b % 2 == 0 ? 1 : 0) : b % 2;
                    Row[odd][v][row] = static_cast<uint8_t>(Row[odd][v][row] | bit << (left ? 0 : 1));
                    const int32_t i = seen[left]++;
                    Column[odd][0][left][v] = static_cast<uint8_t>(Column[odd][0][left][v] | bit << i);
                    Column[odd][1][left][v] = static_cast<uint8_t>(Column[odd][1][left][v] | bit << (3 - i));
                }
            }
    }
};
constexpr TBlockTables BlockTables;

// The stream into data (and, when direct, into dataT): whole blocks by
// words, the broken-up codewords bit by bit along the filling order.
void PlaceCodewords(const TSymbolLayout& layout, const uint8_t* codewords, bool direct, TBitGrid& data,
                    TBitGrid& dataT) noexcept {
    uint64_t* flat = &data.Line[0][0];
    uint64_t* flatT = &dataT.Line[0][0];
    const size_t count = layout.Blocks.size();
    for (size_t c = 0; c < count; ++c) {
        const uint32_t byte = codewords[c];
        const TSymbolLayout::TCodewordBlock& block = layout.Blocks[c];
        if (block.Whole) {
            const int32_t odd = block.Odd ? 1 : 0;
            const uint8_t* rows = BlockTables.Row[odd][byte];
            for (int32_t k = 0; k < 4 + odd; ++k)
                flat[block.RowWord[k]] |= static_cast<uint64_t>(rows[k]) << block.RowShift;
            if (direct) {
                const auto& columns = BlockTables.Column[odd][block.Upwards ? 1 : 0];
                flatT[block.ColumnWord[0]] |= static_cast<uint64_t>(columns[0][byte]) << block.ColumnShift[0];
                flatT[block.ColumnWord[1]] |= static_cast<uint64_t>(columns[1][byte]) << block.ColumnShift[1];
            }
            continue;
        }
        for (int32_t b = 0; b < 8; ++b) {
            const uint64_t bit = (byte >> (7 - b)) & 1;
            const uint32_t p = layout.Order[8 * c + static_cast<size_t>(b)];
            flat[p >> 6] |= bit << (p & 63);
            if (direct) {
                const uint32_t pt = layout.OrderT[8 * c + static_cast<size_t>(b)];
                flatT[pt >> 6] |= bit << (pt & 63);
            }
        }
    }
}

} // namespace

void PlaceStream(const TSymbolLayout& layout, const uint8_t* codewords, TBitGrid& data, TBitGrid& dataT) noexcept {
    const int32_t side = layout.Side;
    const int32_t lines = 64 * WordsForSide(side);
    // A short stream is placed into both grids at once; a long one is transposed in 64 x 64 blocks.
    const bool direct = !layout.OrderT.empty();
    // Nothing reads beyond the symbol's lines when no transposition follows.
    data.ClearLines(direct ? side : lines);
    if (direct) dataT.ClearLines(side);
    PlaceCodewords(layout, codewords, direct, data, dataT);
    if (!direct) Transpose(data, dataT, side);
}

} // namespace Varno::Common::QRCode::Fast
