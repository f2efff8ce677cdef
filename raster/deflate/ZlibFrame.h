#pragma once
// The zlib wrapping (RFC 1950) around a deflate stream: the two-byte header
// before it, the Adler-32 of the uncompressed bytes after it.

#include "raster/deflate/BitWriter.h"

namespace Varno::Common::Deflate {

// CM 8 (deflate), CINFO 7 (32 KiB window), FLEVEL 1 (fast), FCHECK making the pair a multiple of 31.
inline void PutZlibHeader(TBitWriter& writer) noexcept { writer.Put(0x78 | 0x5E << 8, 16); }

// After the final block: pads to a byte, appends adler big-endian and hands
// every byte to the sink.
inline void PutZlibTrailer(TBitWriter& writer, uint32_t adler) {
    writer.AlignToByte();
    writer.Put((adler >> 24) | ((adler >> 8) & 0xFF00) | ((adler << 8) & 0xFF0000) | ((adler << 24) & 0xFF000000u), 32);
    writer.Drain();
}

} // namespace Varno::Common::Deflate
