/*
 * Builds each version's layout once by drawing its function patterns into a byte matrix with
 * TMatrixUtil and reading the result back. Cells holding neither a pattern nor a format mark
 * become data cells, and the zigzag over them gives the bit order. Format patches and the
 * level-bits-1 trial base follow, since the base combines function cells, masked data cells and
 * patches. Layouts, mask grids and format words are function-local statics, filled on first use.
 */
#include "encoder/SymbolLayout.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>

#include "encoder/ByteMatrix.h"
#include "encoder/MaskUtil.h"
#include "encoder/MatrixUtil.h"
#include "encoder/VersionTable.h"

namespace Varno::Common::QRCode::Detail {
namespace {

// The format word's first copy as (x, y) for bits 0 .. 14: down column 8, then left along row 8.
// Row 6 and column 6 are stepped over because the timing patterns run there.
constexpr int32_t FormatCoordinates[15][2] = {
    {8, 0}, {8, 1}, {8, 2}, {8, 3}, {8, 4}, {8, 5}, {8, 7}, {8, 8},
    {7, 8}, {5, 8}, {4, 8}, {3, 8}, {2, 8}, {1, 8}, {0, 8},
};

// Rows is indexed by y and Columns by x, so a trial can be read along either direction. The size
// of 177 covers the largest version.
struct TMaskGrids {
    TBitGrid Rows[8];
    TBitGrid Columns[8];
    TMaskGrids() {
        for (int32_t mask = 0; mask < 8; ++mask) {
            Rows[mask].ClearLines(GridLines);
            Columns[mask].ClearLines(GridLines);
            for (int32_t y = 0; y < 177; ++y)
                for (int32_t x = 0; x < 177; ++x)
                    if (TMaskUtil::GetDataMaskBit(mask, x, y)) {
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

std::unique_ptr<TSymbolLayout> BuildLayout(int32_t version) {
    auto layout = std::make_unique<TSymbolLayout>();
    const int32_t side = 17 + 4 * version;
    layout->Version = version;
    layout->Side = side;
    // The second copy runs left along row 8 from the right edge for bits 0 .. 7, then down column
    // 8 to the bottom edge. With side 21 bit 0 is at (20, 8), bit 7 at (13, 8), bit 8 at (8, 14)
    // and bit 14 at (8, 20).
    for (int32_t i = 0; i < 15; ++i) {
        layout->FormatX[i][0] = static_cast<uint8_t>(FormatCoordinates[i][0]);
        layout->FormatY[i][0] = static_cast<uint8_t>(FormatCoordinates[i][1]);
        layout->FormatX[i][1] = static_cast<uint8_t>(i < 8 ? side - 1 - i : 8);
        layout->FormatY[i][1] = static_cast<uint8_t>(i < 8 ? 8 : side - 15 + i);
    }

    TByteMatrix m(side, side);
    // 255 marks a cell as empty, and the tests below look for it as -1. The patterns and the
    // format marks must all be in place before the cells are sorted, or their places would count
    // as data.
    m.Clear(255);
    TMatrixUtil builder;
    builder.PlaceFunctionPatterns(version, m);
    builder.PlaceVersionInformation(version, m);
    // Mark the format cells (their values vary with the mask and are set per trial).
    for (int32_t i = 0; i < 15; ++i)
        for (int32_t c = 0; c < 2; ++c) m.SetInteger(layout->FormatX[i][c], layout->FormatY[i][c], 2);

    layout->Function.ClearLines(GridLines);
    layout->DataCells.ClearLines(GridLines);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            // Light pattern cells (0) and format marks (2) enter neither grid, so both stay 0 in
            // Function.
            const int32_t v = m.Get(x, y);
            if (v == 1) layout->Function.Set(x, y);
            else if (v == -1) layout->DataCells.Set(x, y);
        }
    Transpose(layout->Function, layout->FunctionT, side);
    Transpose(layout->DataCells, layout->DataCellsT, side);

    // The zigzag of TMatrixUtil::PlaceDataBits over the empty cells.
    const int32_t streamBits = 8 * BlockLayout(version, 0).TotalCodewords;
    layout->Order.reserve(static_cast<size_t>(streamBits));
    int32_t direction = -1;
    int32_t x = side - 1;
    int32_t y = side - 1;
    while (x > 0) {
        // Column 6 holds the vertical timing pattern; moving to 5 makes the last pairs (5, 4), (3,
        // 2), (1, 0).
        if (x == 6) x = 5;
        while (y >= 0 && y < side) {
            for (int32_t i = 0; i < 2; ++i) {
                const int32_t cx = x - i;
                if (m.Get(cx, y) == -1 && static_cast<int32_t>(layout->Order.size()) < streamBits)
                    layout->Order.push_back(static_cast<uint16_t>(y * 64 * GridWords + cx));
            }
            y += direction;
        }
        // The inner loop leaves y one row outside the symbol. Turning the direction first and then
        // stepping brings it back to the edge row: from -1 to 0, or from side to side - 1.
        direction = -direction;
        y += direction;
        x -= 2;
    }
    if (streamBits <= DirectPlacementBits)
        for (uint16_t p : layout->Order) {
            const uint32_t y = p / (64 * GridWords), x = p % (64 * GridWords);
            layout->OrderT.push_back(static_cast<uint16_t>(x * 64 * GridWords + y));
        }

    for (int32_t level = 0; level < 4; ++level)
        for (int32_t mask = 0; mask < 8; ++mask) {
            const uint32_t word = FormatWord(level, mask);
            for (int32_t t = 0; t < 2; ++t) {
                // Format cells sharing a 64-bit word are merged into one patch; x = 70 falls in
                // word 1, bit 6. For t = 1 the coordinates are exchanged to suit the transposed
                // grid.
                std::map<uint32_t, uint64_t> words;
                for (int32_t i = 0; i < 15; ++i)
                    for (int32_t c = 0; c < 2; ++c) {
                        if (((word >> i) & 1) == 0) continue;
                        const int32_t x = t == 0 ? layout->FormatX[i][c] : layout->FormatY[i][c];
                        const int32_t y = t == 0 ? layout->FormatY[i][c] : layout->FormatX[i][c];
                        words[static_cast<uint32_t>(y * GridWords + (x >> 6))] |= uint64_t{1} << (x & 63);
                    }
                for (auto [w, bits] : words) layout->FormatPatches[level][mask][t].push_back({w, bits});
            }
        }

    const int32_t words = layout->Words();
    layout->TrialBase.assign(static_cast<size_t>(16 * side * words), 0);
    for (int32_t mask = 0; mask < 8; ++mask)
        for (int32_t t = 0; t < 2; ++t) {
            const TBitGrid& function = t == 0 ? layout->Function : layout->FunctionT;
            const TBitGrid& cells = t == 0 ? layout->DataCells : layout->DataCellsT;
            const TBitGrid& maskGrid = t == 0 ? MaskGrids().Rows[mask] : MaskGrids().Columns[mask];
            uint64_t* base = layout->TrialBase.data() + static_cast<size_t>((2 * mask + t) * side * words);
            // Masking is limited to data cells, so function values pass through unchanged and
            // format cells wait at 0 for the patches.
            for (int32_t y = 0; y < side; ++y)
                for (int32_t j = 0; j < words; ++j)
                    base[y * words + j] = function.Line[y][j] | (maskGrid.Line[y][j] & cells.Line[y][j]);
            // Patch words count GridWords to a line and are converted to the base's shorter lines.
            for (const auto& patch : layout->FormatPatches[1][mask][t])
                base[static_cast<int32_t>(patch.Word) / GridWords * words + static_cast<int32_t>(patch.Word) % GridWords] |= patch.Bits;
        }
    return layout;
}

uint32_t ComputeFormatWord(int32_t levelBits, int32_t mask) {
    TMatrixUtil builder;
    TBitArray word;
    builder.FormatInformationBits(TErrorCorrectionLevel(levelBits), mask, word);
    uint32_t w = 0;
    // The bit array is read from its end, so its last bit becomes bit 0 of the word; with 15 bits,
    // i = 0 reads index 14 and i = 14 reads index 0.
    for (int32_t i = 0; i < 15; ++i)
        if (word.Get(word.GetSize() - 1 - i)) w |= 1u << i;
    return w;
}

} // namespace

const TSymbolLayout& SymbolLayout(int32_t version) {
    static std::array<std::once_flag, 41> once;
    static std::array<std::unique_ptr<TSymbolLayout>, 41> layouts;
    // Each version has its own flag, so building one does not hold up callers of another that is
    // ready.
    std::call_once(once[static_cast<size_t>(version)],
                   [version] { layouts[static_cast<size_t>(version)] = BuildLayout(version); });
    return *layouts[static_cast<size_t>(version)];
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
    // The table covers the 32 valid pairs; other arguments are computed directly rather than used
    // as indexes.
    if (levelBits >= 0 && levelBits < 4 && mask >= 0 && mask < 8) return words.W[levelBits][mask];
    return ComputeFormatWord(levelBits, mask);
}

} // namespace Varno::Common::QRCode::Detail
