#include "encoder/BitGrid.h"

#include <cstddef>

namespace Varno::Common::QRCode::Fast {
namespace {

// In place: bit j of a[i] and bit i of a[j] trade places (bit 0 = column 0).
void Transpose64(uint64_t a[64]) noexcept {
    uint64_t m = 0x00000000FFFFFFFFull;
    for (int32_t j = 32; j != 0; j >>= 1, m ^= (m << j)) {
        for (int32_t k = 0; k < 64; k = ((k | j) + 1) & ~j) {
            const uint64_t t = ((a[k] >> j) ^ a[k | j]) & m;
            a[k] ^= t << j;
            a[k | j] ^= t;
        }
    }
}

// A line's eight cells from bit 0 on as eight bytes of 0 or 1.
struct TExpandTable {
    uint8_t Bytes[256][8];
    constexpr TExpandTable() : Bytes{} {
        for (int32_t v = 0; v < 256; ++v)
            for (int32_t b = 0; b < 8; ++b) Bytes[v][b] = static_cast<uint8_t>((v >> b) & 1);
    }
};
constexpr TExpandTable Expand;

// count (1 .. side) cells of one line: whole groups of eight, then the rest,
// whose bits beyond count are dropped, so that it may store eight bytes
// (zeros past the row) while end leaves room.
void ExpandLine(const uint64_t* line, int32_t count, uint8_t* out, const uint8_t* end) noexcept {
    const int32_t whole = count & ~7;
    int32_t x = 0;
    for (; x < whole; x += 8) std::memcpy(out + x, Expand.Bytes[(line[x >> 6] >> (x & 63)) & 0xFF], 8);
    if (x == count) return;
    const int32_t left = count - x;
    const uint32_t bits = static_cast<uint32_t>(line[x >> 6] >> (x & 63)) & ((1u << left) - 1);
    if (out + x + 8 <= end)
        std::memcpy(out + x, Expand.Bytes[bits], 8);
    else
        std::memcpy(out + x, Expand.Bytes[bits], static_cast<size_t>(left));
}

} // namespace

void WriteFramedCells(const uint64_t* lines, int32_t side, int32_t zone, int32_t rows, uint8_t* out) noexcept {
    const int32_t inside = rows - 2 * zone;
    const int32_t visible = inside < 0 ? 0 : inside < side ? inside : side;
    const auto width = static_cast<size_t>(rows);
    uint8_t* const end = out + width * width;
    // All light first, in one pass (cheaper than a clear around each row's cells), then the cells.
    if (width != 0) std::memset(out, 0, width * width);
    uint8_t* row = out + static_cast<size_t>(zone) * (width + 1);
    for (int32_t y = 0; y < visible; ++y, row += width)
        ExpandLine(lines + static_cast<size_t>(y) * GridWords, visible, row, end);
}

void Transpose(const TBitGrid& in, TBitGrid& out, int32_t side) noexcept {
    const int32_t blocks = WordsForSide(side);
    uint64_t a[64];
    for (int32_t bi = 0; bi < blocks; ++bi)
        for (int32_t bj = 0; bj < blocks; ++bj) {
            for (int32_t r = 0; r < 64; ++r) a[r] = in.Line[bi * 64 + r][bj];
            Transpose64(a);
            for (int32_t r = 0; r < 64; ++r) out.Line[bj * 64 + r][bi] = a[r];
        }
}

} // namespace Varno::Common::QRCode::Fast
