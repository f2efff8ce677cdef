#include "encoder/SymbolBuilder.h"

#include <array>
#include <cstring>

#include "encoder/BitGridPenalty.h"
#include "encoder/EightTrials.h"
#include "encoder/SymbolLayout.h"

namespace Varno::Common::QRCode::Fast {
namespace {

struct TExpandTable {
    uint8_t Bytes[256][8];
    constexpr TExpandTable() : Bytes{} {
        for (int32_t v = 0; v < 256; ++v)
            for (int32_t b = 0; b < 8; ++b) Bytes[v][b] = static_cast<uint8_t>((v >> b) & 1);
    }
};
constexpr TExpandTable Expand;

// One trial: function cells, masked data cells, then the format word.
void ComposeTrial(const TBitGrid& function, const TBitGrid& data, const TBitGrid& dataCells, const TBitGrid& mask,
                  int32_t side, TBitGrid& out) noexcept {
    const int32_t words = WordsForSide(side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t j = 0; j < words; ++j)
            out.Line[y][j] = function.Line[y][j] | ((data.Line[y][j] ^ mask.Line[y][j]) & dataCells.Line[y][j]);
}

// A level-L trial: the layout's base for the mask XOR the placed data bits
// (data bits lie in data cells only, where the base holds the mask).
template <int32_t K>
void ComposeLines(const uint64_t* lanes, const TBitGrid& data, int32_t side, TBitGrid& out) noexcept {
    for (int32_t y = 0; y < side; ++y)
        for (int32_t j = 0; j < K; ++j) out.Line[y][j] = lanes[8 * (y * K + j)] ^ data.Line[y][j];
}

void ComposeFromBase(const TSymbolLayout& layout, int32_t mask, int32_t columns, const TBitGrid& data,
                     TBitGrid& out) noexcept {
    const uint64_t* lanes = layout.BaseLanes(columns) + mask;
    switch (layout.Words()) {
    case 1: ComposeLines<1>(lanes, data, layout.Side, out); break;
    case 2: ComposeLines<2>(lanes, data, layout.Side, out); break;
    default: ComposeLines<3>(lanes, data, layout.Side, out); break;
    }
}

void PlaceFormat(const TSymbolLayout& layout, int32_t levelBits, int32_t mask, uint32_t word, bool transposed,
                 TBitGrid& out) noexcept {
    if (levelBits >= 0 && levelBits < 4) {
        uint64_t* flat = &out.Line[0][0];
        for (const auto& patch : layout.FormatPatches[levelBits][mask][transposed ? 1 : 0])
            flat[patch.Word] |= patch.Bits;
        return;
    }
    for (int32_t i = 0; i < 15; ++i) {
        const uint64_t bit = (word >> i) & 1;
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t x = transposed ? layout.FormatY[i][c] : layout.FormatX[i][c];
            const int32_t y = transposed ? layout.FormatX[i][c] : layout.FormatY[i][c];
            out.Line[y][x >> 6] |= bit << (x & 63);
        }
    }
}

void WriteCells(const TBitGrid& rows, int32_t side, TByteMatrix& matrix) noexcept {
    uint8_t* cells = matrix.Cells().data();
    for (int32_t y = 0; y < side; ++y) {
        uint8_t* out = cells + static_cast<size_t>(y) * static_cast<size_t>(side);
        // Whole 8-byte groups; a group that runs past the row's end spills into the
        // next row, which is written afterwards. The last row ends exactly.
        const int32_t whole = y + 1 < side ? side : side & ~7;
        int32_t x = 0;
        for (; x < whole; x += 8) std::memcpy(out + x, Expand.Bytes[(rows.Line[y][x >> 6] >> (x & 63)) & 0xFF], 8);
        for (; x < side; ++x) out[x] = static_cast<uint8_t>((rows.Line[y][x >> 6] >> (x & 63)) & 1);
    }
}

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

// Mask m's trial, rows (or, transposed, columns): from the layout's base at
// level L, else function cells, masked data and the format word.
void ComposeTrialOf(const TSymbolLayout& layout, int32_t levelBits, int32_t mask, bool transposed, const TBitGrid& data,
                    TBitGrid& out) noexcept {
    if (levelBits == 1) {
        ComposeFromBase(layout, mask, transposed ? 1 : 0, data, out);
        return;
    }
    if (transposed)
        ComposeTrial(layout.FunctionT, data, layout.DataCellsT, MaskColumns(mask), layout.Side, out);
    else
        ComposeTrial(layout.Function, data, layout.DataCells, MaskRows(mask), layout.Side, out);
    PlaceFormat(layout, levelBits, mask, FormatWord(levelBits, mask), transposed, out);
}

// The first mask of lowest penalty, all eight scored at once.
int32_t LowestOfEight(TEightTrialPenalties score, const TSymbolLayout& layout, const TBitGrid& data,
                      const TBitGrid& dataT) noexcept {
    int32_t penalties[8];
    score(layout, data, dataT, penalties);
    int32_t chosen = 0;
    for (int32_t mask = 1; mask < 8; ++mask)
        if (penalties[mask] < penalties[chosen]) chosen = mask;
    return chosen;
}

// The same one trial after another; a trial stops as soon as it cannot win.
int32_t ChooseOneByOne(const TSymbolLayout& layout, int32_t levelBits, const TBitGrid& data, const TBitGrid& dataT,
                       TBitGrid& trial, TBitGrid& trialT) noexcept {
    const int32_t side = layout.Side;
    int32_t best = 2147483647;
    int32_t chosen = 0;
    for (int32_t mask = 0; mask < 8; ++mask) {
        ComposeTrialOf(layout, levelBits, mask, false, data, trial);
        int32_t dark = 0;
        int32_t penalty = GridRowsPenalty(trial, side, best, dark);
        if (penalty >= best) continue; // its rows alone score too much
        ComposeTrialOf(layout, levelBits, mask, true, dataT, trialT);
        penalty += GridColumnsPenalty(trialT, side, best - penalty);
        if (penalty >= best) continue;
        penalty += BalanceFromDark(dark, side);
        if (penalty < best) {
            best = penalty;
            chosen = mask;
        }
    }
    return chosen;
}

} // namespace

int32_t BuildBestSymbol(const uint8_t* codewords, int32_t version, int32_t levelBits, TByteMatrix& matrix) {
    const TSymbolLayout& layout = SymbolLayout(version);
    const int32_t side = layout.Side;
    const int32_t lines = 64 * WordsForSide(side);

    // The stream placed once, unmasked; every trial derives from it.
    TBitGrid data, dataT, trial, trialT;
    // A short stream is placed into both grids at once; a long one is transposed in 64 x 64 blocks.
    const bool direct = !layout.OrderT.empty();
    // Nothing reads beyond the symbol's lines when no transposition follows.
    data.ClearLines(direct ? side : lines);
    if (direct) dataT.ClearLines(side);
    PlaceCodewords(layout, codewords, direct, data, dataT);
    if (!direct) Transpose(data, dataT, side);

    const TEightTrialPenalties eightAtOnce = levelBits == 1 ? EightTrialPenalties() : nullptr;
    const int32_t chosen = eightAtOnce ? LowestOfEight(eightAtOnce, layout, data, dataT)
                                       : ChooseOneByOne(layout, levelBits, data, dataT, trial, trialT);
    ComposeTrialOf(layout, levelBits, chosen, false, data, trial);
    WriteCells(trial, side, matrix);
    return chosen;
}

} // namespace Varno::Common::QRCode::Fast
