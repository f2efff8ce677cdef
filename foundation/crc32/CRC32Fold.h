#pragma once
// The CRC-32's long-block path on x86 processors with carry-less
// multiplication: 64 bytes at a time folded into four 128-bit remainders,
// which then fold into one; what is left goes through the byte tables.

#include <cstddef>
#include <cstdint>

namespace Varno::Common::CRC32 {

// Whether FoldBlocks can run on this processor (false off x86).
bool HasCarrylessMultiply() noexcept;

// Folds the whole 64-byte blocks of data[0 .. length) (length >= 64) into
// 16 bytes whose CRC register, started from 0, equals the register of those
// blocks started from crcRegister; returns the number of bytes consumed.
std::size_t FoldBlocks(uint32_t crcRegister, const uint8_t* data, std::size_t length, uint8_t folded[16]) noexcept;

} // namespace Varno::Common::CRC32
