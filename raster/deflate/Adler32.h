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

} // namespace Varno::Common::Deflate
