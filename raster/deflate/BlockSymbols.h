#pragma once
// The LZ77 symbols of one deflate block as the match finder produces them,
// with their counts, which the block writer turns into Huffman codes.

#include "raster/deflate/DeflateTables.h"

#include <cstddef>
#include <cstdint>

namespace Varno::Common::Deflate {

struct TBlockSymbols {
    // A literal is its byte value (< 65536); a match is distance << 16 | (length - 3).
    uint32_t* Data = nullptr;
    size_t Count = 0;
    size_t Capacity = 0;
    uint32_t LitLenCount[kLitLenSymbols] = {};
    uint32_t DistCount[kDistSymbols] = {};

    bool Full() const noexcept { return Count == Capacity; }

    void AddLiteral(uint8_t byte) noexcept {
        Data[Count++] = byte;
        ++LitLenCount[byte];
    }
    // length 3..258, distance 1..32768.
    void AddMatch(uint32_t length, uint32_t distance) noexcept {
        Data[Count++] = (distance << 16) | (length - kMinMatch);
        ++LitLenCount[257 + kTables.LengthCode[length - kMinMatch]];
        ++DistCount[DistCode(distance)];
    }
    // count times the same match (count <= Capacity - Count).
    void AddMatches(uint32_t length, uint32_t distance, size_t count) noexcept {
        const uint32_t symbol = (distance << 16) | (length - kMinMatch);
        for (size_t i = 0; i < count; ++i) Data[Count + i] = symbol;
        Count += count;
        LitLenCount[257 + kTables.LengthCode[length - kMinMatch]] += uint32_t(count);
        DistCount[DistCode(distance)] += uint32_t(count);
    }
    void Clear() noexcept {
        Count = 0;
        for (auto& c : LitLenCount) c = 0;
        for (auto& c : DistCount) c = 0;
    }
};

} // namespace Varno::Common::Deflate
