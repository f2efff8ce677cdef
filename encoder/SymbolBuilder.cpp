#include "encoder/SymbolBuilder.h"

#include <cstring>

#include "encoder/DataPlacement.h"
#include "encoder/MaskChoice.h"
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

} // namespace

int32_t BuildBestSymbol(const uint8_t* codewords, int32_t version, int32_t levelBits, TByteMatrix& matrix,
                        int32_t fixedMask) {
    const TSymbolLayout& layout = SymbolLayout(version);
    const int32_t side = layout.Side;

    // The stream placed once, unmasked; every trial derives from it.
    TBitGrid data, dataT, trial, trialT;
    PlaceStream(layout, codewords, data, dataT);
    const int32_t chosen =
        fixedMask >= 0 && fixedMask < 8 ? fixedMask : ChooseMask(layout, levelBits, data, dataT, trial, trialT);
    ComposeTrialOf(layout, levelBits, chosen, false, data, trial);
    WriteCells(trial, side, matrix);
    return chosen;
}

} // namespace Varno::Common::QRCode::Fast
