#include "encoder/BitGridPenalty.h"

#include <bit>
#include <cmath>
#include <cstdlib>

namespace Varno::Common::QRCode::Detail {
namespace {

// Bit x of the result is bit x + k of the line (k in 1 .. 63).
template <int K>
inline uint64_t Down(const uint64_t* v, int j, int k) noexcept {
    uint64_t r = v[j] >> k;
    if (j + 1 < K) r |= v[j + 1] << (64 - k);
    return r;
}

// Bit x of the result is bit x - k of the line; 0 where x - k < 0.
template <int K>
inline uint64_t Up(const uint64_t* v, int j, int k) noexcept {
    uint64_t r = v[j] << k;
    if (j > 0) r |= v[j - 1] >> (64 - k);
    return r;
}

template <int K>
struct TValid {
    uint64_t W[K];
    explicit TValid(int32_t side) noexcept {
        for (int j = 0; j < K; ++j) {
            const int32_t bits = side - 64 * j;
            W[j] = bits >= 64 ? ~uint64_t{0} : bits <= 0 ? 0 : (uint64_t{1} << bits) - 1;
        }
    }
};

// Rule 1 on one line: a run of k >= 5 equal cells scores k - 2. With e the
// cells equal to their left neighbour, such a run is k - 1 ones of e; a4
// marks the starts of four ones in a row (k - 4 of them per run), so a run
// scores popcount(a4) + 2 per run of a4.
template <int K>
inline int32_t LineRuns(const uint64_t* b, const TValid<K>& valid) noexcept {
    uint64_t e[K], a4[K];
    for (int j = 0; j < K; ++j) e[j] = ~(b[j] ^ Up<K>(b, j, 1)) & valid.W[j];
    e[0] &= ~uint64_t{1};
    for (int j = 0; j < K; ++j) a4[j] = e[j] & Down<K>(e, j, 1) & Down<K>(e, j, 2) & Down<K>(e, j, 3);
    int32_t penalty = 0;
    for (int j = 0; j < K; ++j) {
        const uint64_t starts = a4[j] & ~Up<K>(a4, j, 1);
        penalty += std::popcount(a4[j]) + 2 * std::popcount(starts);
    }
    return penalty;
}

// Rule 3 on one line: dark-light-dark-dark-dark-light-dark starting at x,
// with four light cells inside the line after it or else before it.
template <int K>
inline int32_t LineFinders(const uint64_t* b, const TValid<K>& valid) noexcept {
    uint64_t l[K];
    for (int j = 0; j < K; ++j) l[j] = ~b[j] & valid.W[j];
    int32_t count = 0;
    for (int j = 0; j < K; ++j) {
        const uint64_t p = b[j] & Down<K>(l, j, 1) & Down<K>(b, j, 2) & Down<K>(b, j, 3) & Down<K>(b, j, 4) &
                           Down<K>(l, j, 5) & Down<K>(b, j, 6);
        if (p == 0) continue;
        const uint64_t after = Down<K>(l, j, 7) & Down<K>(l, j, 8) & Down<K>(l, j, 9) & Down<K>(l, j, 10);
        const uint64_t before = Up<K>(l, j, 1) & Up<K>(l, j, 2) & Up<K>(l, j, 3) & Up<K>(l, j, 4);
        count += std::popcount(p & (after | before));
    }
    return 40 * count;
}

template <int K>
inline int32_t RowPairBlocks(const uint64_t* r0, const uint64_t* r1, const TValid<K>& valid) noexcept {
    uint64_t s[K];
    for (int j = 0; j < K; ++j) s[j] = ~(r0[j] ^ r1[j]) & valid.W[j];
    int32_t count = 0;
    for (int j = 0; j < K; ++j) count += std::popcount(s[j] & Down<K>(s, j, 1) & ~(r0[j] ^ Down<K>(r0, j, 1)));
    return 3 * count;
}

int32_t BalanceOf(int32_t dark, int32_t side) noexcept {
    const int32_t total = side * side;
    return static_cast<int32_t>(std::nearbyint(std::fabs(100.0 * dark / total - 50.0) / 50.0));
}

template <int K>
int32_t Runs(const TBitGrid& g, int32_t side) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    for (int32_t y = 0; y < side; ++y) p += LineRuns<K>(g.Line[y], valid);
    return p;
}

template <int K>
int32_t Finders(const TBitGrid& g, int32_t side) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    for (int32_t y = 0; y < side; ++y) p += LineFinders<K>(g.Line[y], valid);
    return p;
}

template <int K>
int32_t Blocks(const TBitGrid& g, int32_t side) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    for (int32_t y = 0; y + 1 < side; ++y) p += RowPairBlocks<K>(g.Line[y], g.Line[y + 1], valid);
    return p;
}

template <int K>
int32_t Whole(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    int32_t dark = 0;
    for (int32_t y = 0; y < side; ++y) {
        const uint64_t* r = rows.Line[y];
        p += LineRuns<K>(r, valid) + LineFinders<K>(r, valid);
        if (y + 1 < side) p += RowPairBlocks<K>(r, rows.Line[y + 1], valid);
        for (int j = 0; j < K; ++j) dark += std::popcount(r[j]);
        if (p >= stopAt) return p;
    }
    for (int32_t x = 0; x < side; ++x) {
        const uint64_t* c = columns.Line[x];
        p += LineRuns<K>(c, valid) + LineFinders<K>(c, valid);
        if (p >= stopAt) return p;
    }
    return p + BalanceOf(dark, side);
}

} // namespace

int32_t GridRunPenalty(const TBitGrid& lines, int32_t side) noexcept {
    switch (WordsForSide(side)) {
    case 1: return Runs<1>(lines, side);
    case 2: return Runs<2>(lines, side);
    default: return Runs<3>(lines, side);
    }
}

int32_t GridFinderLikePenalty(const TBitGrid& lines, int32_t side) noexcept {
    switch (WordsForSide(side)) {
    case 1: return Finders<1>(lines, side);
    case 2: return Finders<2>(lines, side);
    default: return Finders<3>(lines, side);
    }
}

int32_t GridBlockPenalty(const TBitGrid& rows, int32_t side) noexcept {
    switch (WordsForSide(side)) {
    case 1: return Blocks<1>(rows, side);
    case 2: return Blocks<2>(rows, side);
    default: return Blocks<3>(rows, side);
    }
}

int32_t GridBalancePenalty(const TBitGrid& rows, int32_t side) noexcept {
    int32_t dark = 0;
    const int32_t words = WordsForSide(side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t j = 0; j < words; ++j) dark += std::popcount(rows.Line[y][j]);
    return BalanceOf(dark, side);
}

int32_t GridMaskPenalty(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
    switch (WordsForSide(side)) {
    case 1: return Whole<1>(rows, columns, side, stopAt);
    case 2: return Whole<2>(rows, columns, side, stopAt);
    default: return Whole<3>(rows, columns, side, stopAt);
    }
}

} // namespace Varno::Common::QRCode::Detail
