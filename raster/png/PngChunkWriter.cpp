#include "raster/png/PngChunkWriter.h"

#include <algorithm>
#include <cstring>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/crc32/CRC32.h"

namespace Varno::Common::Raster::Png {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Fills in length and CRC of the chunk whose type starts at chunk + 4; returns its total size.
size_t SealChunk(uint8_t* chunk, uint32_t dataSize) {
    Bytes::StoreBig<uint32_t>(chunk, dataSize);
    Bytes::StoreBig<uint32_t>(chunk + 8 + dataSize, CRC32::CRC32(chunk + 4, 4 + size_t{dataSize}));
    return 12 + static_cast<size_t>(dataSize);
}

} // namespace

void WriteSignatureAndHeader(Streams::TStream& stream, int32_t width, int32_t height, uint8_t colorType) {
    uint8_t bytes[8 + 25];
    std::memcpy(bytes, kSignature, 8);
    uint8_t* chunk = bytes + 8;
    std::memcpy(chunk + 4, "IHDR", 4);
    Bytes::StoreBig<uint32_t>(chunk + 8, static_cast<uint32_t>(width));
    Bytes::StoreBig<uint32_t>(chunk + 12, static_cast<uint32_t>(height));
    chunk[16] = 8;         // bit depth
    chunk[17] = colorType; // 2 truecolour, 6 truecolour with alpha
    chunk[18] = 0;         // deflate
    chunk[19] = 0;         // adaptive filtering
    chunk[20] = 0;         // no interlace
    SealChunk(chunk, 13);
    stream.WriteBuffer(bytes, sizeof bytes);
}

TIdatWriter::TIdatWriter(Streams::TStream& stream)
    : FStream(stream), FChunk(new uint8_t[12 + kChunkDataSize + sizeof kIend]) {
    std::memcpy(FChunk.get() + 4, "IDAT", 4);
}

void TIdatWriter::WriteFullChunk() {
    FStream.WriteBuffer(FChunk.get(), static_cast<int64_t>(SealChunk(FChunk.get(), kChunkDataSize)));
    FFill = 0;
}

void TIdatWriter::Put(const uint8_t* data, size_t size) {
    while (size > 0) {
        // Written only now that more bytes follow: the last chunk is never empty.
        if (FFill == kChunkDataSize) WriteFullChunk();
        const size_t n = std::min<size_t>(size, kChunkDataSize - FFill);
        std::memcpy(FChunk.get() + 8 + FFill, data, n);
        FFill += static_cast<uint32_t>(n);
        data += n;
        size -= n;
    }
}

void TIdatWriter::Finish() {
    const size_t chunkSize = SealChunk(FChunk.get(), FFill);
    std::memcpy(FChunk.get() + chunkSize, kIend, sizeof kIend);
    FStream.WriteBuffer(FChunk.get(), static_cast<int64_t>(chunkSize + sizeof kIend));
    FFill = 0;
}

} // namespace Varno::Common::Raster::Png
