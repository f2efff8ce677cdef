/*
 * Lays out PNG chunks in memory and hands them to the stream in finished blocks. The header part
 * gathers signature, IHDR and the optional chunks in one growing vector, while image data goes
 * through one fixed buffer that is reused for each IDAT chunk. Both paths put type and data in
 * place first and seal the chunk last, because the CRC is taken over those bytes. The header must
 * be written before the first image data, and Finish closes the file.
 */
#include "raster/png/PngChunkWriter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "foundation/bytes/ByteOrder.h"
#include "foundation/crc32/CRC32.h"

namespace Varno::Common::Raster::Png {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// Constant as a whole: IEND has no data, so its length and CRC never change.
constexpr uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Fills in length and CRC of the chunk whose type starts at chunk + 4; returns its total size.
size_t SealChunk(uint8_t* chunk, uint32_t dataSize) {
    Bytes::StoreBig<uint32_t>(chunk, dataSize);
    // The CRC covers the four type bytes and the data, but not the length field.
    Bytes::StoreBig<uint32_t>(chunk + 8 + dataSize, CRC32::CRC32(chunk + 4, 4 + size_t{dataSize}));
    return 12 + static_cast<size_t>(dataSize);
}

void AppendChunk(std::vector<uint8_t>& bytes, const char (&type)[5], const uint8_t* data, size_t size) {
    const size_t start = bytes.size();
    bytes.resize(start + 12 + size);
    // Taken after the resize, which may move the vector's storage.
    uint8_t* chunk = bytes.data() + start;
    std::memcpy(chunk + 4, type, 4);
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (size > 0) std::memcpy(chunk + 8, data, size);
    SealChunk(chunk, static_cast<uint32_t>(size));
}

} // namespace

// For example, 96 dpi gives (960000 + 127) / 254 = 3780. The product is formed in 64 bits because
// 1,000,000 dpi would overflow 32.
uint32_t PixelsPerMetreOfDpi(int32_t dpi) noexcept {
    // dpi / 0.0254 = dpi * 10000 / 254, rounded half up.
    return static_cast<uint32_t>((static_cast<uint64_t>(dpi) * 10000 + 127) / 254);
}

std::vector<uint8_t> TruecolourKey(uint8_t red, uint8_t green, uint8_t blue) { return {0, red, 0, green, 0, blue}; }

void WriteSignatureAndHeader(Streams::TStream& stream, int32_t width, int32_t height, uint8_t colorType) {
    WriteSignatureAndHeader(stream, width, height, 8, colorType, TPngChunks{});
}

void WriteSignatureAndHeader(Streams::TStream& stream, int32_t width, int32_t height, uint8_t bitDepth,
                             uint8_t colorType, const TPngChunks& chunks) {
    std::vector<uint8_t> bytes(kSignature, kSignature + 8);
    uint8_t header[13];
    Bytes::StoreBig<uint32_t>(header, static_cast<uint32_t>(width));
    Bytes::StoreBig<uint32_t>(header + 4, static_cast<uint32_t>(height));
    header[8] = bitDepth;
    header[9] = colorType; // 2 truecolour, 3 indexed, 6 truecolour with alpha
    header[10] = 0;        // deflate
    header[11] = 0;        // adaptive filtering
    header[12] = 0;        // no interlace
    AppendChunk(bytes, "IHDR", header, sizeof header);
    // PLTE before tRNS, both before the image data, as PNG orders them.
    if (!chunks.Palette.empty()) AppendChunk(bytes, "PLTE", chunks.Palette.data(), chunks.Palette.size());
    if (!chunks.Transparency.empty())
        AppendChunk(bytes, "tRNS", chunks.Transparency.data(), chunks.Transparency.size());
    if (chunks.PixelsPerMetre != 0) {
        uint8_t physical[9];
        Bytes::StoreBig<uint32_t>(physical, chunks.PixelsPerMetre);
        Bytes::StoreBig<uint32_t>(physical + 4, chunks.PixelsPerMetre);
        physical[8] = 1; // the unit is the metre
        AppendChunk(bytes, "pHYs", physical, sizeof physical);
    }
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

TIdatWriter::TIdatWriter(Streams::TStream& stream)
    : FStream(stream), FChunk(new uint8_t[12 + kChunkDataSize + sizeof kIend]) {
    // Set once for all chunks: sealing rewrites only length and CRC, so the type survives each
    // reuse of the buffer.
    std::memcpy(FChunk.get() + 4, "IDAT", 4);
}

void TIdatWriter::WriteFullChunk() {
    FStream.WriteBuffer(FChunk.get(), static_cast<int64_t>(SealChunk(FChunk.get(), kChunkDataSize)));
    FFill = 0;
}

void TIdatWriter::Put(const uint8_t* data, size_t size) {
    // With an empty buffer, 70,000 bytes fill one chunk, which is then written, and leave 4,465
    // waiting.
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
    // A short chunk gets its CRC right behind its data: 100 bytes make a chunk of 112, IEND
    // follows at offset 112, and 124 bytes are written.
    const size_t chunkSize = SealChunk(FChunk.get(), FFill);
    std::memcpy(FChunk.get() + chunkSize, kIend, sizeof kIend);
    FStream.WriteBuffer(FChunk.get(), static_cast<int64_t>(chunkSize + sizeof kIend));
    FFill = 0;
}

} // namespace Varno::Common::Raster::Png
