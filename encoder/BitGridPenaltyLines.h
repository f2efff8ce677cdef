#pragma once
// The bodies of the bit-parallel penalty rules, as templates over the words
// per line (K), the counting policy (P) and where the lines come from (L).
// Internal linkage on purpose: each including file compiles its own copy
// with its own instruction set (BitGridPenaltyPopcnt.cpp with the x86
// POPCNT instruction, EightTrialsAvx512.cpp with 512-bit vectors).
//
// A policy P names its Word (one line word: a uint64_t for one trial, or a
// vector of eight of them for eight trials at once, lane m for trial m), its
// Sum (int32_t, or a vector of eight sums), Count (the set bits of a word),
// None (no bit set in any lane) and StopsEarly (whether a part may stop once
// its sum reaches stopAt; only a single trial can).
// A line source L gives line y as K words: Get<K>(y, scratch) returns a
// pointer to them, either into a grid or into scratch.

#include <bit>
#include <cmath>
#include <cstdint>

#include "encoder/BitGrid.h"

namespace Varno::Common::QRCode::Fast {
namespace {

struct THardwarePopcount {
    using Word = uint64_t;
    using Sum = int32_t;
    static constexpr bool StopsEarly = true;
    static int32_t Count(uint64_t v) noexcept { return std::popcount(v); }
    static bool None(uint64_t v) noexcept { return v == 0; }
};

// Without a population-count instruction the library call is slow; this is a few word operations.
struct TSoftwarePopcount {
    using Word = uint64_t;
    using Sum = int32_t;
    static constexpr bool StopsEarly = true;
    static int32_t Count(uint64_t v) noexcept {
        v = v - ((v >> 1) & 0x5555555555555555ull);
        v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<int32_t>((v * 0x0101010101010101ull) >> 56);
    }
    static bool None(uint64_t v) noexcept { return v == 0; }
};

// The lines of one grid, read in place.
struct TGridLines {
    const TBitGrid& Grid;
    template <int K>
    const uint64_t* Get(int32_t y, uint64_t*) const noexcept {
        return Grid.Line[y];
    }
};

// Bit x of the result is bit x + k of the line (k in 1 .. 63).
template <int K, class W>
inline W Down(const W* v, int j, int k) noexcept {
    W r = v[j] >> k;
    if (j + 1 < K) r |= v[j + 1] << (64 - k);
    return r;
}

// Bit x of the result is bit x - k of the line; 0 where x - k < 0.
template <int K, class W>
inline W Up(const W* v, int j, int k) noexcept {
    W r = v[j] << k;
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
template <int K, class P>
inline typename P::Sum LineRuns(const typename P::Word* b, const TValid<K>& valid, uint64_t lineStarts = 1) noexcept {
    using W = typename P::Word;
    W e[K], e2[K], a4[K];
    for (int j = 0; j < K; ++j) e[j] = ~(b[j] ^ Up<K>(b, j, 1)) & valid.W[j];
    e[0] &= ~lineStarts;                                           // a line's first cell has no left neighbour
    for (int j = 0; j < K; ++j) e2[j] = e[j] & Down<K>(e, j, 1);   // e at x and x + 1
    for (int j = 0; j < K; ++j) a4[j] = e2[j] & Down<K>(e2, j, 2); // e at x .. x + 3
    typename P::Sum penalty{};
    for (int j = 0; j < K; ++j) {
        const W starts = a4[j] & ~Up<K>(a4, j, 1);
        penalty += P::Count(a4[j]) + 2 * P::Count(starts);
    }
    return penalty;
}

// Rule 3 on one line: dark-light-dark-dark-dark-light-dark starting at x,
// with four light cells inside the line after it (x + 7 .. x + 10) or else
// before it (x - 4 .. x - 1). l4 marks the starts of four light cells.
template <int K, class P>
inline typename P::Sum LineFinders(const typename P::Word* b, const TValid<K>& valid) noexcept {
    using W = typename P::Word;
    W l[K], b3[K], p[K];
    W any{};
    for (int j = 0; j < K; ++j) l[j] = ~b[j] & valid.W[j];
    for (int j = 0; j < K; ++j) b3[j] = b[j] & Down<K>(b, j, 1) & Down<K>(b, j, 2); // dark at x .. x + 2
    for (int j = 0; j < K; ++j) {
        p[j] = b[j] & Down<K>(l, j, 1) & Down<K>(b3, j, 2) & Down<K>(l, j, 5) & Down<K>(b, j, 6);
        any |= p[j];
    }
    if (P::None(any)) return typename P::Sum{};
    W l2[K], l4[K];
    for (int j = 0; j < K; ++j) l2[j] = l[j] & Down<K>(l, j, 1);
    for (int j = 0; j < K; ++j) l4[j] = l2[j] & Down<K>(l2, j, 2);
    typename P::Sum count{};
    for (int j = 0; j < K; ++j) count += P::Count(p[j] & (Down<K>(l4, j, 7) | Up<K>(l4, j, 4)));
    return 40 * count;
}

template <int K, class P>
inline typename P::Sum RowPairBlocks(const typename P::Word* r0, const typename P::Word* r1,
                                     const TValid<K>& valid) noexcept {
    typename P::Word s[K];
    for (int j = 0; j < K; ++j) s[j] = ~(r0[j] ^ r1[j]) & valid.W[j];
    typename P::Sum count{};
    for (int j = 0; j < K; ++j) count += P::Count(s[j] & Down<K>(s, j, 1) & ~(r0[j] ^ Down<K>(r0, j, 1)));
    return 3 * count;
}

inline int32_t BalanceOf(int32_t dark, int32_t side) noexcept {
    const int32_t total = side * side;
    return static_cast<int32_t>(std::nearbyint(std::fabs(100.0 * dark / total - 50.0) / 50.0));
}

template <int K, class P>
int32_t Runs(const TBitGrid& g, int32_t side) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    for (int32_t y = 0; y < side; ++y) p += LineRuns<K, P>(g.Line[y], valid);
    return p;
}

template <int K, class P>
int32_t Finders(const TBitGrid& g, int32_t side) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    for (int32_t y = 0; y < side; ++y) p += LineFinders<K, P>(g.Line[y], valid);
    return p;
}

template <int K, class P>
int32_t Blocks(const TBitGrid& g, int32_t side) noexcept {
    const TValid<K> valid(side);
    int32_t p = 0;
    for (int32_t y = 0; y + 1 < side; ++y) p += RowPairBlocks<K, P>(g.Line[y], g.Line[y + 1], valid);
    return p;
}

// Whether a part may stop here: its sum already reaches stopAt.
template <class P>
inline bool Reached(const typename P::Sum& p, int32_t stopAt) noexcept {
    if constexpr (P::StopsEarly)
        return p >= stopAt;
    else
        return false;
}

// Rules 1 to 3 along the rows and the dark cells (for rule 4); stops early at stopAt.
template <int K, class P, class L>
typename P::Sum RowsPart(const L& rows, int32_t side, int32_t stopAt, typename P::Sum& dark) noexcept {
    using W = typename P::Word;
    const TValid<K> valid(side);
    typename P::Sum p{};
    dark = typename P::Sum{};
    W scratch[2][K];
    const W* r = rows.template Get<K>(0, scratch[0]);
    for (int32_t y = 0; y < side; ++y) {
        p += LineRuns<K, P>(r, valid) + LineFinders<K, P>(r, valid);
        for (int j = 0; j < K; ++j) dark += P::Count(r[j]);
        if (y + 1 < side) {
            const W* next = rows.template Get<K>(y + 1, scratch[(y + 1) & 1]);
            p += RowPairBlocks<K, P>(r, next, valid);
            r = next;
        }
        if (Reached<P>(p, stopAt)) return p;
    }
    return p;
}

// Rules 1 and 3 along the columns; stops early at stopAt.
template <int K, class P, class L>
typename P::Sum ColumnsPart(const L& columns, int32_t side, int32_t stopAt) noexcept {
    using W = typename P::Word;
    const TValid<K> valid(side);
    typename P::Sum p{};
    W scratch[K];
    for (int32_t x = 0; x < side; ++x) {
        const W* c = columns.template Get<K>(x, scratch);
        p += LineRuns<K, P>(c, valid) + LineFinders<K, P>(c, valid);
        if (Reached<P>(p, stopAt)) return p;
    }
    return p;
}

// Symbols of up to 27 modules a side: two lines share a word, the second
// from bit side + 10 on, so that no shift of up to 10 carries cells from one
// line into the other (they land in the light gap, which valid leaves out).
constexpr int32_t MaxPackedSide = 27;

template <class P, class L>
typename P::Sum PackedRowsPart(const L& rows, int32_t side, int32_t stopAt, typename P::Sum& dark) noexcept {
    using W = typename P::Word;
    const int32_t shift = side + 10;
    const uint64_t one = (uint64_t{1} << side) - 1;
    TValid<1> both(side), first(side);
    both.W[0] = one | (one << shift);
    const uint64_t starts = 1 | (uint64_t{1} << shift);
    typename P::Sum p{};
    dark = typename P::Sum{};
    W scratch[3];
    int32_t y = 0;
    for (; y + 1 < side; y += 2) {
        const W a = rows.template Get<1>(y, &scratch[0])[0];
        const W b = rows.template Get<1>(y + 1, &scratch[1])[0];
        const W packed = a | (b << shift);
        p += LineRuns<1, P>(&packed, both, starts) + LineFinders<1, P>(&packed, both);
        // Row pairs (y, y + 1) in the first half and (y + 1, y + 2) in the second, when y + 2 exists.
        const bool third = y + 2 < side;
        const W next = third ? b | (rows.template Get<1>(y + 2, &scratch[2])[0] << shift) : b;
        p += RowPairBlocks<1, P>(&packed, &next, third ? both : first);
        dark += P::Count(packed);
        if (Reached<P>(p, stopAt)) return p;
    }
    if (y < side) { // the last line of an odd side
        const W* r = rows.template Get<1>(y, &scratch[0]);
        p += LineRuns<1, P>(r, first) + LineFinders<1, P>(r, first);
        dark += P::Count(r[0]);
    }
    return p;
}

template <class P, class L>
typename P::Sum PackedColumnsPart(const L& columns, int32_t side, int32_t stopAt) noexcept {
    using W = typename P::Word;
    const int32_t shift = side + 10;
    const uint64_t one = (uint64_t{1} << side) - 1;
    TValid<1> both(side), first(side);
    both.W[0] = one | (one << shift);
    const uint64_t starts = 1 | (uint64_t{1} << shift);
    typename P::Sum p{};
    W scratch[2];
    int32_t x = 0;
    for (; x + 1 < side; x += 2) {
        const W packed =
            columns.template Get<1>(x, &scratch[0])[0] | (columns.template Get<1>(x + 1, &scratch[1])[0] << shift);
        p += LineRuns<1, P>(&packed, both, starts) + LineFinders<1, P>(&packed, both);
        if (Reached<P>(p, stopAt)) return p;
    }
    if (x < side) {
        const W* c = columns.template Get<1>(x, &scratch[0]);
        p += LineRuns<1, P>(c, first) + LineFinders<1, P>(c, first);
    }
    return p;
}

// The packed form for small sides, else the words per line as a template argument.
template <class P, class L>
typename P::Sum RowsPenalty(const L& rows, int32_t side, int32_t stopAt, typename P::Sum& dark) noexcept {
    if (side <= MaxPackedSide) return PackedRowsPart<P>(rows, side, stopAt, dark);
    switch (WordsForSide(side)) {
    case 1: return RowsPart<1, P>(rows, side, stopAt, dark);
    case 2: return RowsPart<2, P>(rows, side, stopAt, dark);
    default: return RowsPart<3, P>(rows, side, stopAt, dark);
    }
}

template <class P, class L>
typename P::Sum ColumnsPenalty(const L& columns, int32_t side, int32_t stopAt) noexcept {
    if (side <= MaxPackedSide) return PackedColumnsPart<P>(columns, side, stopAt);
    switch (WordsForSide(side)) {
    case 1: return ColumnsPart<1, P>(columns, side, stopAt);
    case 2: return ColumnsPart<2, P>(columns, side, stopAt);
    default: return ColumnsPart<3, P>(columns, side, stopAt);
    }
}

template <class P>
int32_t WholePenalty(const TBitGrid& rows, const TBitGrid& columns, int32_t side, int32_t stopAt) noexcept {
    int32_t dark = 0;
    const int32_t p = RowsPenalty<P>(TGridLines{rows}, side, stopAt, dark);
    if (p >= stopAt) return p;
    const int32_t q = ColumnsPenalty<P>(TGridLines{columns}, side, stopAt - p);
    if (p + q >= stopAt) return p + q;
    return p + q + BalanceOf(dark, side);
}

} // namespace
} // namespace Varno::Common::QRCode::Fast
