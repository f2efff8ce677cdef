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
    // No leaf lies deeper than used - 1.
    int lengthCount[kMaxSymbols + 1];
    std::fill_n(lengthCount, used + 1 > maxBits + 1 ? used + 1 : maxBits + 1, 0);
    for (int i = root - 1; i >= 0; --i) {
        depth[i] = uint16_t(depth[parent[i]] + 1);
        if (i < used) ++lengthCount[depth[i]];
    }

    // Limit the depth: clamp the deep leaves to maxBits, then, while the Kraft sum is
    // too large, move one leaf from the deepest level below maxBits one level down
    // and hang a maxBits leaf beside it (each step lowers the sum by one unit).
    uint32_t kraft = 0;
    for (int len = used; len > maxBits; --len) {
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

} // namespace Varno::Common::Deflate
