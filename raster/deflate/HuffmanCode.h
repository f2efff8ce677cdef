#pragma once
// Length-limited Huffman codes for deflate blocks: code lengths from symbol
// counts, and the canonical codes of section 3.2.2 of RFC 1951, bit-reversed
// for the least-significant-bit-first output of deflate.

#include <cstdint>

namespace Varno::Common::Deflate {

// Sets lengths[0..count) to the code lengths of a prefix code for the given
// frequencies, none longer than maxBits (count ≤ 2^maxBits). Unused symbols
// get 0. The code is always complete: when fewer than two symbols are used,
// one or two symbols of length 1 are set so that every reader accepts it.
// Deterministic: ties are broken by symbol number.
void BuildCodeLengths(const uint32_t* frequencies, int count, int maxBits, uint8_t* lengths) noexcept;

// Canonical codes for the lengths, each already bit-reversed (ready to be
// written least significant bit first). Symbols of length 0 get code 0.
void BuildCanonicalCodes(const uint8_t* lengths, int count, uint16_t* codes) noexcept;

} // namespace Varno::Common::Deflate
