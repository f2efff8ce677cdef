#include "decoder/grid/Codewords.h"

#include <cstring>

#include "encoder/BitGrid.h"
#include "encoder/SymbolLayout.h"
#include "encoder/VersionTable.h"

namespace Varno::Common::QRDecoder::Grid {

void ReadStream(const TModuleGrid& grid, int32_t version, int32_t mask, uint8_t* stream, uint8_t* unsure) {
    using QRCode::Fast::GridWords;
    const QRCode::Fast::TSymbolLayout& layout = QRCode::Fast::SymbolLayout(version);
    const QRCode::Fast::TBitGrid& inverted = QRCode::Fast::MaskRows(mask);
    const size_t codewords = layout.Order.size() / 8;
    const uint8_t* dark = grid.Dark.data();
    const uint8_t* doubtful = grid.Unsure.empty() ? nullptr : grid.Unsure.data();
    const uint16_t* order = layout.Order.data();
    for (size_t c = 0; c < codewords; ++c) {
        uint32_t value = 0, anyUnsure = 0;
        for (int32_t b = 0; b < 8; ++b) {
            const uint32_t p = order[8 * c + static_cast<size_t>(b)];
            const uint32_t x = p % (64 * GridWords), y = p / (64 * GridWords);
            const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(grid.Side) + x;
            const uint32_t flip = static_cast<uint32_t>(inverted.Line[y][x >> 6] >> (x & 63)) & 1;
            value = value << 1 | ((dark[cell] != 0 ? 1u : 0u) ^ flip);
            if (doubtful) anyUnsure |= doubtful[cell];
        }
        stream[c] = static_cast<uint8_t>(value);
        unsure[c] = anyUnsure != 0 ? 1 : 0;
    }
}

TBlockShape BlockShape(int32_t version, int32_t level) noexcept {
    const QRCode::Detail::TVersionLevelRow& row = QRCode::Detail::VersionTable[version - 1][level];
    TBlockShape s;
    s.Blocks = row.Count1 + row.Count2;
    s.ShortBlocks = row.Count1;
    s.ShortData = row.Data1;
    s.EC = row.ECCodewordsPerBlock;
    s.TotalData = row.Count1 * row.Data1 + row.Count2 * row.Data2;
    return s;
}

// The stream holds data codeword k of every block in turn (the long blocks'
// last one after all the others), then EC codeword k of every block in turn.
void GatherBlock(const TBlockShape& shape, int32_t b, const uint8_t* stream, const uint8_t* unsure, uint8_t* out,
                 uint8_t* outUnsure) noexcept {
    const int32_t data = shape.DataOf(b);
    for (int32_t k = 0; k < shape.ShortData; ++k) {
        out[k] = stream[k * shape.Blocks + b];
        outUnsure[k] = unsure[k * shape.Blocks + b];
    }
    if (data > shape.ShortData) {
        const int32_t at = shape.ShortData * shape.Blocks + (b - shape.ShortBlocks);
        out[shape.ShortData] = stream[at];
        outUnsure[shape.ShortData] = unsure[at];
    }
    for (int32_t k = 0; k < shape.EC; ++k) {
        const int32_t at = shape.TotalData + k * shape.Blocks + b;
        out[data + k] = stream[at];
        outUnsure[data + k] = unsure[at];
    }
}

} // namespace Varno::Common::QRDecoder::Grid
