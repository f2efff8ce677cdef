// The Micro QR matrix: function patterns, the zigzag placement of one block,
// the four masks and the edge score that picks one, the format information.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "encoder/MicroQR.h"

namespace Varno::Common::QRCode::Fast {
namespace {

// The finder pattern, its separator, the format modules (row 8 and column 8
// up to 8) and the two timing lines: everything but the data region.
bool IsFunction(int32_t x, int32_t y) noexcept { return (x <= 8 && y <= 8) || x == 0 || y == 0; }

// Micro QR masks 0 .. 3 are the QR conditions 1, 4, 6 and 7 (i row, j column).
bool MaskInverts(int32_t mask, int32_t i, int32_t j) noexcept {
    switch (mask) {
    case 0: return i % 2 == 0;
    case 1: return (i / 2 + j / 3) % 2 == 0;
    case 2: return ((i * j) % 2 + (i * j) % 3) % 2 == 0;
    default: return ((i + j) % 2 + (i * j) % 3) % 2 == 0;
    }
}

void SetTo(TBitGrid& rows, int32_t x, int32_t y, bool dark) noexcept {
    const uint64_t bit = uint64_t{1} << (x & 63);
    if (dark)
        rows.Line[y][x >> 6] |= bit;
    else
        rows.Line[y][x >> 6] &= ~bit;
}

void DrawFunctionPatterns(TBitGrid& rows, int32_t side) noexcept {
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 7; ++x) {
            const int32_t ring = std::max(std::abs(x - 3), std::abs(y - 3));
            if (ring != 2) rows.Set(x, y);
        }
    for (int32_t k = 8; k < side; k += 2) {
        rows.Set(k, 0);
        rows.Set(0, k);
    }
}

// Codeword bits in placement order: the data codewords (the last of M1 and
// M3 four bits, in its high half), then the error-correction codewords.
struct TStreamBits {
    const uint8_t* Codewords;
    int32_t DataBits;
    int32_t DataCodewords;
    bool Get(int32_t n) const noexcept {
        if (n >= DataBits) n += 8 * DataCodewords - DataBits; // past the short codeword's unused half
        return (Codewords[n / 8] >> (7 - n % 8)) & 1;
    }
};

void PlaceData(TBitGrid& rows, int32_t side, const TStreamBits& stream, int32_t totalBits) noexcept {
    int32_t n = 0;
    bool upward = true;
    for (int32_t right = side - 1; right >= 1; right -= 2, upward = !upward)
        for (int32_t k = 0; k < side; ++k) {
            const int32_t y = upward ? side - 1 - k : k;
            for (int32_t x = right; x >= right - 1; --x) {
                if (IsFunction(x, y)) continue;
                if (n < totalBits && stream.Get(n)) rows.Set(x, y);
                ++n;
            }
        }
}

void ApplyMask(TBitGrid& rows, int32_t side, int32_t mask) noexcept {
    for (int32_t y = 1; y < side; ++y)
        for (int32_t x = 1; x < side; ++x)
            if (!IsFunction(x, y) && MaskInverts(mask, y, x)) rows.Line[y][0] ^= uint64_t{1} << x;
}

void DrawFormat(TBitGrid& rows, uint32_t word) noexcept {
    for (int32_t i = 0; i < 8; ++i) SetTo(rows, 8, i + 1, (word >> i) & 1);
    for (int32_t k = 0; k < 7; ++k) SetTo(rows, 7 - k, 8, (word >> (8 + k)) & 1);
}

} // namespace

uint32_t MicroFormatWord(int32_t version, int32_t level, int32_t mask) noexcept {
    const uint32_t data = static_cast<uint32_t>(MicroSymbolNumber(version, level) << 2 | mask);
    uint32_t remainder = data << 10;
    for (int32_t bit = 14; bit >= 10; --bit)
        if (remainder & (1u << bit)) remainder ^= 0x537u << (bit - 10);
    return ((data << 10) | remainder) ^ 0x4445u;
}

int32_t MicroEdgeScore(const TBitGrid& rows, int32_t side) noexcept {
    int32_t right = 0, bottom = 0;
    for (int32_t k = 1; k < side; ++k) {
        right += rows.Get(side - 1, k);
        bottom += rows.Get(k, side - 1);
    }
    return right <= bottom ? right * 16 + bottom : bottom * 16 + right;
}

int32_t BuildMicroRows(const uint8_t* codewords, int32_t version, int32_t level, int32_t mask,
                       TBitGrid& rows) noexcept {
    const int32_t side = MicroSide(version);
    const int32_t dataBits = MicroDataBits(version, level);
    const int32_t dataCodewords = (dataBits + 7) / 8;
    const int32_t totalBits = dataBits + 8 * MicroErrorCodewords(version, level);
    rows.ClearLines(side);
    DrawFunctionPatterns(rows, side);
    PlaceData(rows, side, {codewords, dataBits, dataCodewords}, totalBits);
    if (mask < 0) {
        int32_t best = -1;
        for (int32_t m = 0; m < kMicroMasks; ++m) {
            TBitGrid trial;
            std::memcpy(trial.Line, rows.Line, sizeof(rows.Line[0]) * static_cast<size_t>(side));
            ApplyMask(trial, side, m);
            const int32_t score = MicroEdgeScore(trial, side);
            if (score > best) { // the first of equal scores
                best = score;
                mask = m;
            }
        }
    }
    ApplyMask(rows, side, mask);
    DrawFormat(rows, MicroFormatWord(version, level, mask));
    return mask;
}

} // namespace Varno::Common::QRCode::Fast
