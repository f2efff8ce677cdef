#pragma once
// The chunk layer of a PNG file: signature, whole chunks with their length and
// CRC-32, and the IDAT writer that cuts the compressed image data into chunks
// of exactly 65,535 data bytes (the last one holds the rest) while it streams,
// so the compressed image is never held whole.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "foundation/streams/Stream.h"

namespace Varno::Common::Raster::Png {

// Signature and IHDR, in one write.
void WriteSignatureAndHeader(Streams::TStream& stream, int32_t width, int32_t height, uint8_t colorType);

class TIdatWriter {
public:
    static constexpr uint32_t kChunkDataSize = 65535;

    explicit TIdatWriter(Streams::TStream& stream);
    // Appends compressed bytes; a full chunk is written once more bytes follow it.
    void Put(const uint8_t* data, size_t size);
    // Writes the last IDAT chunk (1 to 65,535 bytes) and IEND, in one write.
    void Finish();

    // For compressors that emit through a function pointer; context is the TIdatWriter.
    static void Sink(void* context, const uint8_t* data, size_t size) {
        static_cast<TIdatWriter*>(context)->Put(data, size);
    }

private:
    void WriteFullChunk();

    Streams::TStream& FStream;
    // Length, "IDAT", 65,535 data bytes, CRC, and room for IEND behind the last chunk.
    std::unique_ptr<uint8_t[]> FChunk;
    uint32_t FFill = 0;
};

} // namespace Varno::Common::Raster::Png
