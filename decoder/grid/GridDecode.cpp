// DecodeGrid: the stages of decoder/grid in order, on the grid as sampled
// and, when that does not read, on its transpose (a mirrored symbol).

#include "decoder/grid/GridDecode.h"

#include <algorithm>
#include <cstring>

#include "decoder/grid/BchWords.h"
#include "decoder/grid/Codewords.h"
#include "decoder/grid/ReedSolomonDecoder.h"
#include "decoder/grid/SegmentParser.h"
#include "decoder/grid/SymbolText.h"

namespace Varno::Common::QRDecoder {
namespace {

using namespace Grid;

bool ValidSide(int32_t side) noexcept { return side >= 21 && side <= 177 && (side - 17) % 4 == 0; }

// The version the grid's side gives, unless its version information names another.
int32_t CheckedVersion(const TModuleGrid& grid) noexcept {
    const int32_t version = (grid.Side - 17) / 4;
    if (version < 7) return version;
    const TVersionReading read = ReadVersionBlocks(grid);
    if (read.Version == 0 || read.Version == version || read.Other == version) return version;
    return 0;
}

// The corrected data codewords of every block under one format reading, in
// block order, into data; the codewords corrected, or -1 when a block cannot be.
int32_t CorrectedData(const TModuleGrid& grid, int32_t version, const TFormatReading& format, uint8_t* data) {
    uint8_t stream[MaxCodewords], unsure[MaxCodewords];
    ReadStream(grid, version, format.Mask, stream, unsure);
    const TBlockShape shape = BlockShape(version, static_cast<int32_t>(format.Level));
    const int32_t protection = MisdecodeProtection(version, static_cast<int32_t>(format.Level));
    uint8_t block[MaxBlockCodewords], blockUnsure[MaxBlockCodewords];
    int32_t erasures[MaxBlockCodewords];
    int32_t corrected = 0, offset = 0;
    for (int32_t b = 0; b < shape.Blocks; ++b) {
        GatherBlock(shape, b, stream, unsure, block, blockUnsure);
        const int32_t n = shape.DataOf(b) + shape.EC;
        int32_t erased = 0;
        for (int32_t i = 0; i < n; ++i)
            if (blockUnsure[i]) erasures[erased++] = i;
        int32_t fixed = erased > 0 ? CorrectBlock(block, n, shape.EC, protection, erasures, erased) : -1;
        // Marks on codewords that were right only cost capacity: without them
        // the block may still read.
        if (fixed < 0) fixed = CorrectBlock(block, n, shape.EC, protection, nullptr, 0);
        if (fixed < 0) return -1;
        corrected += fixed;
        std::memcpy(data + offset, block, static_cast<size_t>(shape.DataOf(b)));
        offset += shape.DataOf(b);
    }
    return corrected;
}

TGridResult ReadGrid(const TModuleGrid& grid) {
    TFormatReading formats[2];
    ReadFormatCopies(grid, formats);
    if (!formats[0].Read()) return {std::nullopt, TGridFailure::FormatUnreadable};
    const int32_t version = CheckedVersion(grid);
    if (version == 0) return {std::nullopt, TGridFailure::VersionUnreadable};

    // The better copy first; the other one when it names another format and the first fails.
    const bool second =
        formats[1].Read() && (formats[1].Level != formats[0].Level || formats[1].Mask != formats[0].Mask);
    uint8_t data[MaxDataCodewords];
    for (int32_t c = 0; c < (second ? 2 : 1); ++c) {
        const int32_t corrected = CorrectedData(grid, version, formats[c], data);
        if (corrected < 0) continue;
        TDecodedSymbol symbol;
        symbol.Version = version;
        symbol.Level = formats[c].Level;
        symbol.Mask = formats[c].Mask;
        symbol.CorrectedCodewords = corrected;
        const TBlockShape shape = BlockShape(version, static_cast<int32_t>(formats[c].Level));
        if (!ParseSegments(data, shape.TotalData, version, symbol) || !ComposeText(symbol))
            return {std::nullopt, TGridFailure::BadData};
        const auto side = static_cast<double>(grid.Side);
        symbol.Corners = {TPoint{0, 0}, TPoint{side, 0}, TPoint{side, side}, TPoint{0, side}};
        return {std::move(symbol), TGridFailure::None};
    }
    return {std::nullopt, TGridFailure::BlockUncorrectable};
}

TModuleGrid Transposed(const TModuleGrid& grid) {
    TModuleGrid t;
    t.Side = grid.Side;
    const auto side = static_cast<size_t>(grid.Side);
    t.Dark.resize(side * side);
    if (!grid.Unsure.empty()) t.Unsure.resize(side * side);
    for (size_t y = 0; y < side; ++y)
        for (size_t x = 0; x < side; ++x) {
            t.Dark[x * side + y] = grid.Dark[y * side + x];
            if (!grid.Unsure.empty()) t.Unsure[x * side + y] = grid.Unsure[y * side + x];
        }
    return t;
}

} // namespace

TGridResult DecodeGrid(const TModuleGrid& grid, bool tryMirrored) {
    const size_t cells = static_cast<size_t>(grid.Side) * static_cast<size_t>(grid.Side);
    if (!ValidSide(grid.Side) || grid.Dark.size() != cells || (!grid.Unsure.empty() && grid.Unsure.size() != cells))
        return {std::nullopt, TGridFailure::BadSide};
    TGridResult result = ReadGrid(grid);
    if (result.Symbol || !tryMirrored) return result;
    TGridResult mirrored = ReadGrid(Transposed(grid));
    if (mirrored.Symbol) {
        mirrored.Symbol->Mirrored = true;
        // The corners as the grid lies: the transposed reading's top-right finder is the grid's bottom-left one.
        std::swap(mirrored.Symbol->Corners[1], mirrored.Symbol->Corners[3]);
        return mirrored;
    }
    // Neither reads: the failure of the reading that came further.
    return mirrored.Failure > result.Failure ? mirrored : result;
}

} // namespace Varno::Common::QRDecoder
