#pragma once
// A square module grid of up to 177 x 177 cells, one bit per cell, each line
// (row or, in a transposed grid, column) in three 64-bit words: cell x of
// line y is bit x % 64 of word x / 64. Bits beyond the symbol's side are 0.
// 192 lines, so that the grid transposes in whole 64 x 64 blocks.

#include <cstdint>
#include <cstring>

namespace Varno::Common::QRCode::Fast {

constexpr int32_t GridWords = 3;
constexpr int32_t GridLines = 192;

struct TBitGrid {
    uint64_t Line[GridLines][GridWords];

    void ClearLines(int32_t count) noexcept { std::memset(Line, 0, sizeof(Line[0]) * static_cast<size_t>(count)); }
    bool Get(int32_t x, int32_t y) const noexcept { return (Line[y][x >> 6] >> (x & 63)) & 1; }
    void Set(int32_t x, int32_t y) noexcept { Line[y][x >> 6] |= uint64_t{1} << (x & 63); }
};

// Words per line that a side needs (1 .. 3).
constexpr int32_t WordsForSide(int32_t side) noexcept { return (side + 63) / 64; }

// The cells of a grid as bytes (0 light, 1 dark) framed by light cells:
// rows x rows bytes at out, row-major, where out's row y + zone, column
// x + zone is cell (x, y) of lines (line y at lines + y * GridWords) for x
// and y below visible = rows - 2 * zone, at most side and at least 0; every
// other byte is 0. Nothing beyond out's rows x rows bytes is written.
void WriteFramedCells(const uint64_t* lines, int32_t side, int32_t zone, int32_t rows, uint8_t* out) noexcept;

// out := the transpose of in, over the first WordsForSide(side) blocks in
// each direction; in's lines from side up to the end of those blocks must be 0.
void Transpose(const TBitGrid& in, TBitGrid& out, int32_t side) noexcept;

} // namespace Varno::Common::QRCode::Fast
