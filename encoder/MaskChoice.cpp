/*
 * Picks the data mask of a symbol by composing the masked trials as bit grids and comparing their
 * penalties. ChooseMask hands the work to a scorer that takes all eight masks at once when one is
 * available, and otherwise tries them in turn, dropping a trial once it cannot win. Each trial
 * exists in two forms, by rows and transposed, so that columns too can be scored as lines of
 * words. Callers must therefore supply the placed data in both orientations, matching the layout's
 * own pairs of grids.
 */
#include "encoder/MaskChoice.h"

#include "encoder/BitGridPenalty.h"
#include "encoder/EightTrials.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// One trial: function cells, masked data cells, then the format word.
void ComposeTrial(const TBitGrid& function, const TBitGrid& data, const TBitGrid& dataCells, const TBitGrid& mask,
                  int32_t side, TBitGrid& out) noexcept {
    // Each step handles a whole word of cells. The AND with dataCells confines the mask to data
    // cells, so function cells keep their value and format cells stay 0 for PlaceFormat.
    const int32_t words = WordsForSide(side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t j = 0; j < words; ++j)
            out.Line[y][j] = function.Line[y][j] | ((data.Line[y][j] ^ mask.Line[y][j]) & dataCells.Line[y][j]);
}

// A level-L trial: the layout's base for the mask XOR the placed data bits
// (data bits lie in data cells only, where the base holds the mask).
template <int32_t K>
void ComposeLines(const uint64_t* lanes, const TBitGrid& data, int32_t side, TBitGrid& out) noexcept {
    // The bases of the eight masks are interleaved word by word, and lanes already points at the
    // wanted mask. With K = 2, row 3, word 1 is word 7 of the grid, so mask 5 reads element 8 * 7
    // + 5 = 61 of the base.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t j = 0; j < K; ++j) out.Line[y][j] = lanes[8 * (y * K + j)] ^ data.Line[y][j];
}

void ComposeFromBase(const TSymbolLayout& layout, int32_t mask, int32_t columns, const TBitGrid& data,
                     TBitGrid& out) noexcept {
    const uint64_t* lanes = layout.BaseLanes(columns) + mask;
    // The word count becomes a template argument, so the inner loop of ComposeLines has a constant
    // length.
    switch (layout.Words()) {
    case 1: ComposeLines<1>(lanes, data, layout.Side, out); break;
    case 2: ComposeLines<2>(lanes, data, layout.Side, out); break;
    default: ComposeLines<3>(lanes, data, layout.Side, out); break;
    }
}

// Bits are only ORed in, so the format cells of out must be 0 on entry. Levels 0 to 3 use the
// layout's prepared patches, which index the grid as one flat run of words and leave the word
// argument unread.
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
            // Transposing swaps the coordinates. Column 70, for example, is bit 6 of word 1.
            const int32_t x = transposed ? layout.FormatY[i][c] : layout.FormatX[i][c];
            const int32_t y = transposed ? layout.FormatX[i][c] : layout.FormatY[i][c];
            out.Line[y][x >> 6] |= bit << (x & 63);
        }
    }
}

// The first mask of lowest penalty, all eight scored at once.
int32_t LowestOfEight(TEightTrialPenalties score, const TSymbolLayout& layout, int32_t levelBits, const TBitGrid& data,
                      const TBitGrid& dataT) {
    int32_t penalties[8];
    score(layout, layout.BaseLanes(levelBits, 0), layout.BaseLanes(levelBits, 1), data, dataT, penalties);
    int32_t chosen = 0;
    // The strict comparison keeps the lower mask on a tie, as ChooseOneByOne does.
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
        // Rows come first because the transposed trial need not be composed for a mask whose rows
        // already reach the best total.
        int32_t penalty = GridRowsPenalty(trial, side, best, dark);
        if (penalty >= best) continue; // its rows alone score too much
        ComposeTrialOf(layout, levelBits, mask, true, dataT, trialT);
        // The columns get only what is left of the limit: with a best of 500 and rows of 320, they
        // may score up to 179 before the mask is out.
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

void ComposeTrialOf(const TSymbolLayout& layout, int32_t levelBits, int32_t mask, bool transposed, const TBitGrid& data,
                    TBitGrid& out) noexcept {
    // The base already includes the function cells, the mask and the format word, so this path
    // returns without PlaceFormat.
    if (levelBits == 1) {
        ComposeFromBase(layout, mask, transposed ? 1 : 0, data, out);
        return;
    }
    if (transposed)
        ComposeTrial(layout.FunctionT, data, layout.DataCellsT, MaskColumns(mask), layout.Side, out);
    else
        ComposeTrial(layout.Function, data, layout.DataCells, MaskRows(mask), layout.Side, out);
    // Must follow ComposeTrial, which assigns every word and would wipe out format bits set
    // earlier.
    PlaceFormat(layout, levelBits, mask, FormatWord(levelBits, mask), transposed, out);
}

int32_t ChooseMask(const TSymbolLayout& layout, int32_t levelBits, const TBitGrid& data, const TBitGrid& dataT,
                   TBitGrid& trial, TBitGrid& trialT) {
    // The scorer reads bases by level, so level bits outside 0 to 3 take the one-by-one path. Only
    // that path writes to trial and trialT; callers cannot count on finding the chosen trial in
    // them.
    const TEightTrialPenalties eightAtOnce = levelBits >= 0 && levelBits < 4 ? EightTrialPenalties() : nullptr;
    return eightAtOnce ? LowestOfEight(eightAtOnce, layout, levelBits, data, dataT)
                       : ChooseOneByOne(layout, levelBits, data, dataT, trial, trialT);
}

} // namespace Varno::Common::QRCode::Fast
