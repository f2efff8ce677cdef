#pragma once
// Grids for the grid decoder's tests: symbols the encoder makes from a text
// under options, symbols made from a hand-written bit stream (for what the
// encoder never writes), and damage: codewords of one block changed, their
// cells marked unsure.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "decoder/DecoderTypes.h"
#include "encoder/BitGrid.h"
#include "encoder/CodewordAssembly.h"
#include "encoder/CodewordWriter.h"
#include "encoder/EncodeToGrid.h"
#include "encoder/SymbolBuilder.h"
#include "encoder/SymbolLayout.h"
#include "encoder/VersionTable.h"
#include "foundation/strings/Utf16.h"

namespace Testing {

using namespace Varno::Common;

// The encoder's symbol of a UTF-8 text; info receives what it made.
inline QRDecoder::TModuleGrid EncodedGrid(const std::string& utf8, QRCode::TQRCodeEncoding encoding,
                                          const QRCode::TSymbolOptions& options, QRCode::TSymbolInfo* info = nullptr) {
    QRDecoder::TModuleGrid grid;
    QRCode::TSymbolInfo ignored;
    QRCode::EncodeToGrid(Strings::Utf8ToUtf16Lenient(utf8), encoding, options, grid.Dark, grid.Side,
                         info ? info : &ignored);
    return grid;
}

// A symbol whose data codewords begin with what write puts (mode indicators,
// counts and data, by hand); terminator and padding follow as the encoder
// adds them. level: the ordinal L 0 .. H 3.
inline QRDecoder::TModuleGrid HandBuiltGrid(int32_t version, int32_t level, int32_t mask,
                                            const std::function<void(QRCode::Fast::TCodewordWriter&)>& write) {
    auto stream = std::make_unique<QRCode::Fast::TCodewordStream>();
    QRCode::Fast::StartStream(version, level, *stream);
    QRCode::Fast::TCodewordWriter writer(stream->Data);
    write(writer);
    QRCode::Fast::FinishStream(writer, QRCode::Detail::BlockLayout(version, level).NumBlocks, *stream);
    auto rows = std::make_unique<QRCode::Fast::TBitGrid>();
    QRCode::Fast::BuildBestRows(stream->Stream, version, QRCode::LevelFormatBits(level), *rows, mask);
    QRDecoder::TModuleGrid grid;
    grid.Side = 17 + 4 * version;
    grid.Dark.resize(static_cast<size_t>(grid.Side * grid.Side));
    for (int32_t y = 0; y < grid.Side; ++y)
        for (int32_t x = 0; x < grid.Side; ++x) grid.Dark[static_cast<size_t>(y * grid.Side + x)] = rows->Get(x, y);
    return grid;
}

// The position in the interleaved stream of codeword k of block b (k below
// the short blocks' data count, or an EC codeword k - that count): the rows
// where every block has a codeword.
inline int32_t StreamIndex(int32_t version, int32_t level, int32_t b, int32_t k) {
    const QRCode::Detail::TVersionLevelRow& row = QRCode::Detail::VersionTable[version - 1][level];
    const int32_t blocks = row.Count1 + row.Count2;
    const int32_t totalData = row.Count1 * row.Data1 + row.Count2 * row.Data2;
    return k < row.Data1 ? k * blocks + b : totalData + (k - row.Data1) * blocks + b;
}

// Changes stream codeword i of the grid's symbol by xor (not 0) through its
// cells, and marks them unsure when asked.
inline void DamageCodeword(QRDecoder::TModuleGrid& grid, int32_t version, int32_t i, uint8_t xorValue,
                           bool markUnsure) {
    const QRCode::Fast::TSymbolLayout& layout = QRCode::Fast::SymbolLayout(version);
    if (markUnsure && grid.Unsure.empty()) grid.Unsure.assign(grid.Dark.size(), 0);
    for (int32_t bit = 0; bit < 8; ++bit) {
        const uint32_t p = layout.Order[static_cast<size_t>(8 * i + bit)];
        const size_t cell = (p / 192) * static_cast<size_t>(grid.Side) + p % 192;
        if ((xorValue >> (7 - bit)) & 1) grid.Dark[cell] ^= 1;
        if (markUnsure) grid.Unsure[cell] = 1;
    }
}

} // namespace Testing
