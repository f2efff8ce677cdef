#include "encoder/SymbolBuilder.h"

#include "encoder/DataPlacement.h"
#include "encoder/MaskChoice.h"
#include "encoder/SymbolLayout.h"

namespace Varno::Common::QRCode::Fast {
namespace {

void WriteCells(const TBitGrid& rows, int32_t side, TByteMatrix& matrix) noexcept {
    WriteFramedCells(&rows.Line[0][0], side, 0, side, matrix.Cells().data());
}

} // namespace

int32_t BuildBestRows(const uint8_t* codewords, int32_t version, int32_t levelBits, TBitGrid& rows, int32_t fixedMask) {
    const TSymbolLayout& layout = SymbolLayout(version);
    // The stream placed once, unmasked; every trial derives from it.
    TBitGrid data, dataT, trialT;
    PlaceStream(layout, codewords, data, dataT);
    const int32_t chosen =
        fixedMask >= 0 && fixedMask < 8 ? fixedMask : ChooseMask(layout, levelBits, data, dataT, rows, trialT);
    ComposeTrialOf(layout, levelBits, chosen, false, data, rows);
    return chosen;
}

int32_t BuildBestSymbol(const uint8_t* codewords, int32_t version, int32_t levelBits, TByteMatrix& matrix,
                        int32_t fixedMask) {
    TBitGrid trial;
    const int32_t chosen = BuildBestRows(codewords, version, levelBits, trial, fixedMask);
    WriteCells(trial, SymbolLayout(version).Side, matrix);
    return chosen;
}

} // namespace Varno::Common::QRCode::Fast
