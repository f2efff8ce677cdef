#pragma once
// Varno.Common.CRC32: the standard CRC-32 of ISO-HDLC (reflected polynomial
// 0xEDB88320, initial value and final XOR 0xFFFFFFFF), the checksum of zlib
// and PNG (the PNG writer seals its chunks with it). Reentrant; the tables
// are constant data, complete before any code of the process runs. Blocks of
// 128 bytes and more are folded with carry-less multiplication where the
// processor has it (CRC32Fold.h), the rest eight bytes at a time by table.

#include <cstddef>
#include <cstdint>

namespace Varno::Common::CRC32 {

// Continues a checksum: crc is the CRC-32 of the bytes so far (0 for none)
// and the result is the CRC-32 of those bytes followed by data[0 .. length).
// So CRC32Update(CRC32(a), b) == CRC32(a followed by b).
uint32_t CRC32Update(uint32_t crc, const void* data, std::size_t length) noexcept;

// The CRC-32 of one block; 0 for an empty block.
inline uint32_t CRC32(const void* data, std::size_t length) noexcept { return CRC32Update(0, data, length); }

// The 256-entry table for one byte at a time (entry i is the register after
// shifting the byte i through eight rounds of the polynomial).
const uint32_t* CRC32Table() noexcept;

} // namespace Varno::Common::CRC32
