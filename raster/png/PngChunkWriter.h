#pragma once
// The chunk layer of a PNG file: signature, whole chunks with their length and
// CRC-32, and the IDAT writer that cuts the compressed image data into chunks
// of exactly 65,535 data bytes (the last one holds the rest) while it streams,
// so the compressed image is never held whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/streams/Stream.h"

namespace Varno::Common::Raster::Png {

// The chunks that may stand between IHDR and the image data, each written
// only when asked for (none by default): a picture written without them is
// the plain signature, IHDR, IDAT..., IEND.
struct TPngChunks {
    std::vector<uint8_t> Palette;      // PLTE: red, green, blue per entry (indexed pictures)
    std::vector<uint8_t> Transparency; // tRNS: as the colour type wants it (see below)
    uint32_t PixelsPerMetre = 0;       // pHYs, the same both ways, unit metre; 0: no pHYs

    bool operator==(const TPngChunks&) const = default;
};

// The pHYs value of dpi pixels per inch: dpi / 0.0254, rounded to the nearest.
// dpi 1 .. 1,000,000 (beyond, the value would leave the 31 bits PNG allows).
uint32_t PixelsPerMetreOfDpi(int32_t dpi) noexcept;
// tRNS of a truecolour picture: the one colour drawn fully transparent, as
// three 16-bit samples (red, green, blue) of an 8-bit picture.
std::vector<uint8_t> TruecolourKey(uint8_t red, uint8_t green, uint8_t blue);

// Signature and IHDR (bit depth 8), in one write.
void WriteSignatureAndHeader(Streams::TStream& stream, int32_t width, int32_t height, uint8_t colorType);
// Signature, IHDR, then PLTE, tRNS and pHYs where chunks holds them, in one write.
void WriteSignatureAndHeader(Streams::TStream& stream, int32_t width, int32_t height, uint8_t bitDepth,
                             uint8_t colorType, const TPngChunks& chunks);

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
