#include "encoder/BitGrid.h"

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

} // namespace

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
