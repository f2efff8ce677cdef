#pragma once
// Adler-32 checksum of RFC 1950, section 8.2, updated piece by piece.

#include <cstddef>
#include <cstdint>

namespace Varno::Common::Deflate {

// Continues the checksum adler (1 for an empty prefix) over size bytes,
// with SSE2 where the target has it.
uint32_t Adler32(uint32_t adler, const uint8_t* data, size_t size) noexcept;

// The same in plain C++ (the other targets' path; exposed for its test).
uint32_t Adler32Portable(uint32_t adler, const uint8_t* data, size_t size) noexcept;

// The sums of a block of bytes, as Adler32(0, block, size) gives them: its
// byte sum S in the low half, its weighted sum T in the high half. With them
// a checksum continues over repeats of the block without a pass over it.

// Continues adler over count repetitions of a block of size bytes whose sums
// are sums (count 1: the checksum over the block once, as zlib's
// adler32_combine gives it).
uint32_t Adler32OfRepeats(uint32_t adler, uint32_t sums, size_t size, uint64_t count) noexcept;

// The sums of the size bytes that took the checksum from before to after.
uint32_t Adler32SumsBetween(uint32_t before, uint32_t after, size_t size) noexcept;

} // namespace Varno::Common::Deflate
