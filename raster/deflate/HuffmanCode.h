#pragma once
// Length-limited Huffman codes for deflate blocks: code lengths from symbol
// counts, and the canonical codes of section 3.2.2 of RFC 1951, bit-reversed
// for the least-significant-bit-first output of deflate.

#include "raster/deflate/DeflateTables.h"

#include <cstdint>

namespace Varno::Common::Deflate {

// Sets lengths[0..count) to the code lengths of a prefix code for the given
// frequencies, none longer than maxBits (count ≤ 2^maxBits). Unused symbols
// get 0. The code is always complete: when fewer than two symbols are used,
// one or two symbols of length 1 are set so that every reader accepts it.
// Deterministic: ties are broken by symbol number.
void BuildCodeLengths(const uint32_t* frequencies, int count, int maxBits, uint8_t* lengths) noexcept;

// Every byte with its bits in the opposite order.
struct TByteReversal {
    uint8_t Of[256];
};
constexpr TByteReversal MakeByteReversal() noexcept {
    TByteReversal t{};
    for (int b = 0; b < 256; ++b) {
        int r = 0;
        for (int i = 0; i < 8; ++i) r |= ((b >> i) & 1) << (7 - i);
        t.Of[b] = uint8_t(r);
    }
    return t;
}
inline constexpr TByteReversal kByteReversal = MakeByteReversal();

// The low length bits of code (1 <= length <= 16) in the opposite order.
constexpr uint16_t ReverseBits(uint32_t code, int length) noexcept {
    const uint32_t reversed = uint32_t(kByteReversal.Of[code & 0xFF]) << 8 | kByteReversal.Of[(code >> 8) & 0xFF];
    return uint16_t(reversed >> (16 - length));
}

// Canonical codes for the lengths (each at most kMaxCodeBits), each already
// bit-reversed (ready to be written least significant bit first). Symbols
// of length 0 get code 0.
constexpr void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) noexcept {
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
        codes[s] = len == 0 ? uint16_t(0) : ReverseBits(next[len]++, len);
    }
}

} // namespace Varno::Common::Deflate
