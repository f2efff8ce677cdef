#include "raster/deflate/HuffmanCode.h"

#include "raster/deflate/DeflateTables.h"

#include <algorithm>
#include <cassert>

namespace Varno::Common::Deflate {

namespace {

constexpr int kMaxSymbols = 288;

struct TLeaf {
    uint32_t Frequency;
    uint16_t Symbol;
};

} // namespace

void BuildCodeLengths(const uint32_t* frequencies, int count, int maxBits, uint8_t* lengths) noexcept {
    assert(count > 1 && count <= kMaxSymbols && (1 << maxBits) >= count);
    TLeaf leaves[kMaxSymbols];
    int used = 0;
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (frequencies[s] != 0) leaves[used++] = TLeaf{frequencies[s], uint16_t(s)};
    }
    if (used < 2) {
        // A single code of length 1 is not complete; pair it with a neighbour.
        const int first = used == 1 ? leaves[0].Symbol : 0;
        lengths[first] = 1;
        lengths[first == 0 ? 1 : 0] = 1;
        return;
    }
    std::sort(leaves, leaves + used, [](const TLeaf& x, const TLeaf& y) {
        return x.Frequency != y.Frequency ? x.Frequency < y.Frequency : x.Symbol < y.Symbol;
    });

    // Two-queue Huffman construction: leaves in sorted order, inner nodes in order of
    // creation (their weights never decrease). Node i < used is leaf i; inner nodes follow.
    uint64_t weight[2 * kMaxSymbols];
    uint16_t parent[2 * kMaxSymbols];
    for (int i = 0; i < used; ++i) weight[i] = leaves[i].Frequency;
    int nextLeaf = 0, nextInner = used, inners = used;
    auto takeSmallest = [&]() {
        if (nextLeaf < used && (nextInner >= inners || weight[nextLeaf] <= weight[nextInner])) return nextLeaf++;
        return nextInner++;
    };
    for (int k = 0; k < used - 1; ++k) {
        const int a = takeSmallest();
        const int b = takeSmallest();
        weight[inners] = weight[a] + weight[b];
        parent[a] = parent[b] = uint16_t(inners);
        ++inners;
    }
    // Depths top-down: every parent comes after its children.
    uint16_t depth[2 * kMaxSymbols];
    const int root = inners - 1;
    depth[root] = 0;
    int lengthCount[kMaxSymbols + 1] = {};
    for (int i = root - 1; i >= 0; --i) {
        depth[i] = uint16_t(std::min<int>(depth[parent[i]] + 1, kMaxSymbols));
        if (i < used) ++lengthCount[depth[i]];
    }

    // Limit the depth: clamp the deep leaves to maxBits, then, while the Kraft sum is
    // too large, move one leaf from the deepest level below maxBits one level down
    // and hang a maxBits leaf beside it (each step lowers the sum by one unit).
    uint32_t kraft = 0;
    for (int len = kMaxSymbols; len > maxBits; --len) {
        lengthCount[maxBits] += lengthCount[len];
        lengthCount[len] = 0;
    }
    for (int len = 1; len <= maxBits; ++len) kraft += uint32_t(lengthCount[len]) << (maxBits - len);
    while (kraft > (1u << maxBits)) {
        int len = maxBits - 1;
        while (lengthCount[len] == 0) --len;
        --lengthCount[len];
        lengthCount[len + 1] += 2;
        --lengthCount[maxBits];
        --kraft;
    }

    // The least frequent symbols take the longest codes.
    int leaf = 0;
    for (int len = maxBits; len >= 1; --len)
        for (int k = 0; k < lengthCount[len]; ++k) lengths[leaves[leaf++].Symbol] = uint8_t(len);
}

void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) noexcept {
    uint16_t lengthCount[kMaxCodeBits + 1] = {};
    for (int s = 0; s < count; ++s) ++lengthCount[lengths[s]];
    lengthCount[0] = 0;
    uint16_t next[kMaxCodeBits + 2] = {};
    uint32_t code = 0;
    for (int len = 1; len <= kMaxCodeBits; ++len) {
        code = (code + lengthCount[len - 1]) << 1;
        next[len] = uint16_t(code);
    }
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len == 0) {
            codes[s] = 0;
            continue;
        }
        uint32_t c = next[len]++;
        uint32_t reversed = 0;
        for (int i = 0; i < len; ++i, c >>= 1) reversed = (reversed << 1) | (c & 1);
        codes[s] = uint16_t(reversed);
    }
}

} // namespace Varno::Common::Deflate
