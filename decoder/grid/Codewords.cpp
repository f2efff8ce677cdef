#include "decoder/grid/Codewords.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "encoder/BitGrid.h"
#include "encoder/SymbolLayout.h"
#include "encoder/VersionTable.h"

namespace Varno::Common::QRDecoder::Grid {

namespace {

// Where a version's stream bits lie in a grid of its side, and which of them
// each mask inverts: worked out once per version from the encoder's layout.
struct TStreamCells {
    std::once_flag Once;
    std::vector<uint16_t> Cell;   // y * side + x of stream bit i
    std::vector<uint8_t> Flip[8]; // per mask: the bits it inverts, codeword by codeword
};

const TStreamCells& StreamCells(int32_t version) {
    static TStreamCells all[40];
    TStreamCells& cells = all[version - 1];
    std::call_once(cells.Once, [&cells, version] {
        using QRCode::Fast::GridWords;
        const QRCode::Fast::TSymbolLayout& layout = QRCode::Fast::SymbolLayout(version);
        const size_t bits = layout.Order.size();
        cells.Cell.resize(bits);
        for (auto& flip : cells.Flip) flip.assign(bits / 8, 0);
        for (size_t i = 0; i < bits; ++i) {
            const uint32_t x = layout.Order[i] % (64 * GridWords), y = layout.Order[i] / (64 * GridWords);
            cells.Cell[i] = static_cast<uint16_t>(y * static_cast<uint32_t>(layout.Side) + x);
            for (int32_t mask = 0; mask < 8; ++mask)
                if (QRCode::Fast::MaskRows(mask).Get(static_cast<int32_t>(x), static_cast<int32_t>(y)))
                    cells.Flip[mask][i / 8] = static_cast<uint8_t>(cells.Flip[mask][i / 8] | 0x80 >> (i % 8));
        }
    });
    return cells;
}

} // namespace

void ReadStream(const TModuleGrid& grid, int32_t version, int32_t mask, uint8_t* stream, uint8_t* unsure) {
    const TStreamCells& cells = StreamCells(version);
    const size_t codewords = cells.Cell.size() / 8;
    const uint16_t* cell = cells.Cell.data();
    const uint8_t* flip = cells.Flip[mask].data();
    const uint8_t* dark = grid.Dark.data();
    for (size_t c = 0; c < codewords; ++c, cell += 8) {
        uint32_t value = 0;
        for (int32_t b = 0; b < 8; ++b) value = value << 1 | (dark[cell[b]] != 0 ? 1u : 0u);
        stream[c] = static_cast<uint8_t>(value ^ flip[c]);
    }
    if (grid.Unsure.empty()) {
        std::memset(unsure, 0, codewords);
        return;
    }
    cell = cells.Cell.data();
    for (size_t c = 0; c < codewords; ++c, cell += 8) {
        uint8_t any = 0;
        for (int32_t b = 0; b < 8; ++b) any |= grid.Unsure[cell[b]];
        unsure[c] = any != 0 ? 1 : 0;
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
