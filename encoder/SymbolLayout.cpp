/*
 * Builds and caches the tables with which a version's codewords are placed and its masked trials
 * formed. SymbolLayout runs BuildLayout once per version, and its steps feed one another: cells,
 * the zigzag order over them, whole-codeword blocks read off that order, format patches, and the
 * trial base that takes in cells and patches. The mask grids are one process-wide set shared by
 * the versions. Bases for level bits other than 1 are added to a finished layout on demand, under
 * their own once flags.
 */
#include "encoder/SymbolLayout.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "encoder/VersionTable.h"
#include "encoder/FunctionPatterns.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// Columns is Rows with x and y exchanged, filled in the same pass. The grids cover the largest
// side, 177, so a smaller version uses the top left part and must AND it with its own data cells.
struct TMaskGrids {
    TBitGrid Rows[8];
    TBitGrid Columns[8];
    TMaskGrids() {
        for (int32_t mask = 0; mask < 8; ++mask) {
            Rows[mask].ClearLines(GridLines);
            Columns[mask].ClearLines(GridLines);
            for (int32_t y = 0; y < 177; ++y)
                for (int32_t x = 0; x < 177; ++x)
                    if (MaskInverts(mask, x, y)) {
                        Rows[mask].Set(x, y);
                        Columns[mask].Set(y, x);
                    }
        }
    }
};

const TMaskGrids& MaskGrids() {
    static const TMaskGrids grids;
    return grids;
}

// Function cells with their values, and the cells left for data (remainder cells included).
void LayCells(TSymbolLayout& layout) {
    const int32_t side = layout.Side;
    auto patterns = std::make_unique<TFunctionPatterns>();
    LayFunctionPatterns(layout.Version, *patterns);
    layout.Function = patterns->Dark;
    // Cells beyond the side stay 0 here, which is what cuts the full-size mask grids down to the
    // symbol in LayTrialBase.
    layout.DataCells.ClearLines(GridLines);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if (!patterns->Reserved.Get(x, y)) layout.DataCells.Set(x, y);
    Transpose(layout.Function, layout.FunctionT, side);
    Transpose(layout.DataCells, layout.DataCellsT, side);
}

// The zigzag over the data cells: column pairs from the right edge, column 6
// skipped, upwards and downwards in turn. The stream's bits take the first
// cells; the remainder cells after them keep 0.
void LayOrder(TSymbolLayout& layout) {
    const int32_t side = layout.Side;
    // Level 0 serves for every level: a version's total of data and error-correction codewords
    // does not depend on the level.
    const size_t streamBits = static_cast<size_t>(8 * Detail::BlockLayout(layout.Version, 0).TotalCodewords);
    layout.Order.reserve(streamBits);
    bool upwards = true;
    for (int32_t right = side - 1; right > 0; right -= 2) {
        // The side is odd, so right stays even until it meets 6. With side 21 the pairs are (20,
        // 19) .. (8, 7), (5, 4), (3, 2), (1, 0); without this step a pair would straddle column 6
        // and column 0 would be missed.
        if (right == 6) right = 5;
        for (int32_t step = 0; step < side; ++step) {
            const int32_t y = upwards ? side - 1 - step : step;
            for (int32_t x = right; x >= right - 1; --x)
                if (layout.DataCells.Get(x, y) && layout.Order.size() < streamBits)
                    layout.Order.push_back(static_cast<uint16_t>(y * 64 * GridWords + x));
        }
        upwards = !upwards;
    }
    // Swapping row and column gives the transposed position: 3859 is row 20, column 19, and
    // becomes 19 * 192 + 20 = 3668. The largest position, 176 * 192 + 176 = 33968, still fits 16
    // bits.
    if (streamBits <= static_cast<size_t>(DirectPlacementBits))
        for (uint16_t p : layout.Order) {
            const uint32_t row = p / (64 * GridWords), column = p % (64 * GridWords);
            layout.OrderT.push_back(static_cast<uint16_t>(column * 64 * GridWords + row));
        }
}

// Which codewords run along one column pair, read off the filling order:
// each is tried as an even and as an odd block, down and up, against the
// eight positions it would fill; no block may cross a 64-bit word.
void LayBlocks(TSymbolLayout& layout) {
    constexpr int32_t lineWords = 64 * GridWords;
    const size_t codewords = layout.Order.size() / 8;
    layout.Blocks.assign(codewords, {});
    for (size_t c = 0; c < codewords; ++c) {
        const uint16_t* p = layout.Order.data() + 8 * c;
        const int32_t x0 = p[0] % lineWords, y0 = p[0] / lineWords;
        for (const bool odd : {false, true})
            for (const int32_t direction : {1, -1}) {
                const int32_t right = odd ? x0 + 1 : x0;
                // An odd block begins in the left cell, hence x0 + 1 above. Both columns must
                // share a row word: right = 64 has its left cell in bit 63 of the word before, so
                // that pair is refused.
                if (right < 1 || right >= layout.Side || (right - 1) / 64 != right / 64) continue;
                // Bit b: even blocks take row b / 2, right cell first; odd ones row (b + 1) / 2, left first.
                bool matches = true;
                for (int32_t b = 0; b < 8 && matches; ++b) {
                    const int32_t row = y0 + direction * (odd ? (b + 1) / 2 : b / 2);
                    const bool leftCell = odd ? b % 2 == 0 : b % 2 == 1;
                    matches = p[b] == row * lineWords + (leftCell ? right - 1 : right);
                }
                if (!matches) continue;
                // Rows of the right and the left cells, first and last in filling order.
                const int32_t rightFirst = y0 + (odd ? direction : 0), leftFirst = y0;
                // A top is the smallest row whichever way the block runs: an even upward block
                // starting in row 20 covers rows 17 to 20. A column's four rows must share a word,
                // so a top of 60 passes and 61 does not.
                const int32_t rightTop = direction > 0 ? rightFirst : rightFirst - 3;
                const int32_t leftTop = direction > 0 ? leftFirst : leftFirst - 3;
                if (rightTop / 64 != (rightTop + 3) / 64 || leftTop / 64 != (leftTop + 3) / 64) continue;
                TSymbolLayout::TCodewordBlock& block = layout.Blocks[c];
                block.Whole = true;
                block.Odd = odd;
                block.Upwards = direction < 0;
                block.RowShift = static_cast<uint8_t>((right - 1) % 64);
                block.ColumnShift[0] = static_cast<uint8_t>(rightTop % 64);
                block.ColumnShift[1] = static_cast<uint8_t>(leftTop % 64);
                // One index per row is enough because the pair shares a word. An even block leaves
                // RowWord[4] at 0, so Odd decides whether it counts.
                for (int32_t k = 0; k < (odd ? 5 : 4); ++k)
                    block.RowWord[k] = static_cast<uint16_t>((y0 + direction * k) * GridWords + (right - 1) / 64);
                block.ColumnWord[0] = static_cast<uint16_t>(right * GridWords + rightTop / 64);
                block.ColumnWord[1] = static_cast<uint16_t>((right - 1) * GridWords + leftTop / 64);
            }
    }
}

// Where the format word goes, and its dark cells for every level and mask as words to OR in.
void LayFormat(TSymbolLayout& layout) {
    for (int32_t i = 0; i < 15; ++i)
        for (int32_t c = 0; c < 2; ++c) {
            layout.FormatX[i][c] = static_cast<uint8_t>(FormatX(i, c, layout.Side));
            layout.FormatY[i][c] = static_cast<uint8_t>(FormatY(i, c, layout.Side));
        }
    for (int32_t level = 0; level < 4; ++level)
        for (int32_t mask = 0; mask < 8; ++mask) {
            const uint32_t word = FormatWord(level, mask);
            for (int32_t t = 0; t < 2; ++t) {
                // The map gathers the cells that fall in one word, so each word gets a single
                // patch. Light format bits need none, as their cells are 0 already.
                std::map<uint32_t, uint64_t> words;
                for (int32_t i = 0; i < 15; ++i)
                    for (int32_t c = 0; c < 2; ++c) {
                        if (((word >> i) & 1) == 0) continue;
                        const int32_t x = t == 0 ? layout.FormatX[i][c] : layout.FormatY[i][c];
                        const int32_t y = t == 0 ? layout.FormatY[i][c] : layout.FormatX[i][c];
                        words[static_cast<uint32_t>(y * GridWords + (x >> 6))] |= uint64_t{1} << (x & 63);
                    }
                for (auto [w, bits] : words) layout.FormatPatches[level][mask][t].push_back({w, bits});
            }
        }
}

// For each mask the trial with all data bits 0 at the level bits, rows and columns.
void LayTrialBase(const TSymbolLayout& layout, int32_t levelBits, std::vector<uint64_t>& base) {
    const int32_t side = layout.Side;
    const int32_t words = layout.Words();
    base.assign(static_cast<size_t>(16 * side * words), 0);
    for (int32_t mask = 0; mask < 8; ++mask)
        for (int32_t t = 0; t < 2; ++t) {
            const TBitGrid& function = t == 0 ? layout.Function : layout.FunctionT;
            const TBitGrid& cells = t == 0 ? layout.DataCells : layout.DataCellsT;
            const TBitGrid& maskGrid = t == 0 ? MaskGrids().Rows[mask] : MaskGrids().Columns[mask];
            uint64_t* lanes = base.data() + static_cast<size_t>(8 * t * side * words) + mask;
            // The AND keeps the mask off function and format cells, so the format cells are still
            // 0 when the patches below set the dark ones.
            for (int32_t y = 0; y < side; ++y)
                for (int32_t j = 0; j < words; ++j)
                    lanes[8 * (y * words + j)] = function.Line[y][j] | (maskGrid.Line[y][j] & cells.Line[y][j]);
            for (const auto& patch : layout.FormatPatches[levelBits][mask][t])
                lanes[8 * (static_cast<int32_t>(patch.Word) / GridWords * words +
                           static_cast<int32_t>(patch.Word) % GridWords)] |= patch.Bits;
        }
}

std::unique_ptr<TSymbolLayout> BuildLayout(int32_t version) {
    auto layout = std::make_unique<TSymbolLayout>();
    layout->Version = version;
    layout->Side = 17 + 4 * version;
    LayCells(*layout);
    LayOrder(*layout);
    LayBlocks(*layout);
    LayFormat(*layout);
    LayTrialBase(*layout, 1, layout->TrialBase);
    return layout;
}

} // namespace

// The version indexes both arrays directly and must be 1 .. 40. Concurrent first callers wait for
// one build; if it throws, the flag stays unset and the next call tries again.
const TSymbolLayout& SymbolLayout(int32_t version) {
    static std::array<std::once_flag, 41> once;
    static std::array<std::unique_ptr<TSymbolLayout>, 41> layouts;
    std::call_once(once[static_cast<size_t>(version)],
                   [version] { layouts[static_cast<size_t>(version)] = BuildLayout(version); });
    return *layouts[static_cast<size_t>(version)];
}

const uint64_t* TSymbolLayout::BaseLanes(int32_t levelBits, int32_t columns) const {
    if (levelBits == 1) return BaseLanes(columns);
    // The layout is const and shared between threads, so this late fill of a mutable vector goes
    // through call_once; afterwards the vector is only read.
    std::call_once(OtherBaseOnce[levelBits],
                   [this, levelBits] { LayTrialBase(*this, levelBits, OtherBase[levelBits]); });
    return OtherBase[levelBits].data() + static_cast<size_t>(8 * columns * Side * Words());
}

const TBitGrid& MaskRows(int32_t mask) { return MaskGrids().Rows[mask]; }
const TBitGrid& MaskColumns(int32_t mask) { return MaskGrids().Columns[mask]; }

uint32_t FormatWord(int32_t levelBits, int32_t mask) {
    struct TWords {
        uint32_t W[4][8];
        TWords() {
            for (int32_t l = 0; l < 4; ++l)
                for (int32_t m = 0; m < 8; ++m) W[l][m] = ComputeFormatWord(l, m);
        }
    };
    static const TWords words;
    if (levelBits >= 0 && levelBits < 4 && mask >= 0 && mask < 8) return words.W[levelBits][mask];
    return ComputeFormatWord(levelBits, mask);
}

} // namespace Varno::Common::QRCode::Fast
